// Vertex numbers of ids, whole numbers from 0 to 2^63 - 1 (see vertex_numbers.hpp).
#pragma once

#include "hashing.hpp"
#include "read_ahead.hpp"
#include "slots.hpp"
#include "vertex_numbers.hpp"

#include <cstdint>
#include <vector>

namespace label_edges {

// Vertex numbers of ids of any size, hashed, in order of first appearance.
class IdTable {
public:
  explicit IdTable(RandomWords &random) : hash(random) {}

  std::int32_t numberOf(std::uint64_t id) {
    bool isNew = false;
    const std::int32_t number = slots.numberOf(
        hash(id), ids.size(), [this, id](std::int32_t n) { return ids[std::size_t(n)] == id; },
        [this](std::size_t n) { return hash(ids[n]); }, isNew);
    if (isNew)
      ids.push_back(id);
    return number;
  }

  // Reads ahead, for each of the `count` ids at `keys`, the slot numberOf starts at, then the
  // id that slot names; changes nothing.
  [[gnu::always_inline]] void readAhead(const std::uint64_t *keys, std::size_t count) const {
    std::uint64_t hashes[kMostReadAhead];
    for (std::size_t k = 0; k < count; ++k) {
      hashes[k] = hash(keys[k]);
      slots.readAheadStart(hashes[k]);
    }
    for (std::size_t k = 0; k < count; ++k)
      if (const std::int32_t number = slots.numberAtStart(hashes[k]); number >= 0)
        label_edges::readAhead(&ids[std::size_t(number)]);
  }
  // The ids, by number.
  const VertexArray<std::uint64_t> &byNumber() const { return ids; }

  std::uint64_t bytes() const;
  std::uint64_t growthBytes() const;
  void release();

private:
  TabulationHash hash;
  Slots slots;
  VertexArray<std::uint64_t> ids;
};

// Numbers ids in the order they first appear: through a table indexed by id while every id
// lies below a bound the input's size sets (4 bytes an entry, at most 2 a byte of text), and
// through an IdTable from the first id that does not on.
class IdNumbers {
public:
  static constexpr bool kNames = false;
  explicit IdNumbers(RandomWords &random) : table(random) {}

  std::int32_t numberOf(std::uint64_t id) {
    if (!sparse) {
      if (id < byId.size() || coverDensely(id))
        return numberIn(byId[static_cast<std::size_t>(id)]);
      goSparse();
    }
    return table.numberOf(id);
  }
  // Reads ahead where numberOf will look for each of the `idCount` ids at `ids`, at most
  // kMostReadAhead; changes nothing.
  [[gnu::always_inline]] void readAhead(const std::uint64_t *ids, std::size_t idCount) const {
    if (sparse) {
      table.readAhead(ids, idCount);
      return;
    }
    for (std::size_t k = 0; k < idCount; ++k)
      if (ids[k] < byId.size())
        label_edges::readAhead(&byId[std::size_t(ids[k])]);
  }
  std::int32_t vertices() const {
    return sparse ? static_cast<std::int32_t>(table.byNumber().size()) : count;
  }

  // The ids by number, where they are hashed; none while the table by id holds them.
  const VertexArray<std::uint64_t> *idsByNumber() const {
    return sparse ? &table.byNumber() : nullptr;
  }

  void knowText(std::uint64_t bytes);
  void capDense(std::uint64_t entries);
  std::uint64_t bytes() const;
  std::uint64_t growthBytes() const;

  template <class Visit, class Ahead = NoReadAhead>
  void eachVertex(Visit visit, Ahead ahead = {}) const {
    if (sparse) {
      const VertexArray<std::uint64_t> &ids = table.byNumber();
      for (std::size_t number = 0; number < ids.size(); ++number)
        visit(ids[number], static_cast<std::int32_t>(number));
      return;
    }
    for (std::size_t id = 0; id < byId.size(); ++id) {
      if (id + kVerticesAhead < byId.size() && byId[id + kVerticesAhead] >= 0)
        ahead(byId[id + kVerticesAhead]);
      if (byId[id] >= 0)
        visit(std::uint64_t{id}, byId[id]);
    }
  }
  template <class Visit, class Ahead = NoReadAhead>
  void inKeyOrder(Visit visit, Ahead ahead = {}) const {
    if (!sparse) {
      eachVertex(visit, ahead); // the table by id lies in id order
      return;
    }
    const VertexArray<std::uint64_t> &ids = table.byNumber();
    visitInKeyOrder(
        ids.size(), [&ids](std::int32_t number) { return ids[static_cast<std::size_t>(number)]; },
        visit, ahead);
  }

  void release();

private:
  std::uint64_t denseBound = 1u << 16;
  std::uint64_t denseCap = UINT64_MAX;
  bool sparse = false;
  VertexArray<std::int32_t> byId; // -1 for an id not seen yet
  IdTable table;
  std::int32_t count = 0; // while dense; then the table counts them

  std::int32_t numberIn(std::int32_t &number) {
    if (number < 0) {
      if (count == INT32_MAX)
        return -1;
      number = count++;
    }
    return number;
  }
  // Grows the table by id to hold `id`, doubling; false when id lies past the bound.
  bool coverDensely(std::uint64_t id);
  // Moves the ids seen to the hashed table, in the order they were numbered.
  void goSparse();
};

} // namespace label_edges
