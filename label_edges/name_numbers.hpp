// Vertex numbers of names, any bytes but blanks and line ends (see vertex_numbers.hpp).
#pragma once

#include "hashing.hpp"
#include "slots.hpp"
#include "vertex_numbers.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace label_edges {

// Vertex numbers of names, in order of first appearance; the names are kept once each.
class NameNumbers {
public:
  static constexpr bool kNames = true;
  using KeptName = std::string_view; // the names stay put until release()
  explicit NameNumbers(RandomWords &random) : nameHash(random), slotHash(random) {}

  // `name` is not empty.
  std::int32_t numberOf(std::string_view name) {
    const std::uint64_t value = nameHash(name);
    bool isNew = false;
    const std::int32_t number = slots.numberOf(
        slotHash(value), values.size(),
        [this, value, name](std::int32_t n) {
          return values[std::size_t(n)] == value && nameOf(n) == name;
        },
        [this](std::size_t n) { return slotHash(values[n]); }, isNew);
    if (isNew)
      keep(name, value);
    return number;
  }
  std::int32_t vertices() const { return static_cast<std::int32_t>(ends.size()); }

  void knowText(std::uint64_t) {}
  void capDense(std::uint64_t) {}
  std::uint64_t bytes() const;
  std::uint64_t growthBytes() const;

  template <class Visit, class Ahead = NoReadAhead> void eachVertex(Visit visit, Ahead = {}) const {
    for (std::size_t number = 0; number < ends.size(); ++number)
      visit(nameOf(static_cast<std::int32_t>(number)), static_cast<std::int32_t>(number));
  }
  // Frees the table first, which it does not need.
  template <class Visit, class Ahead = NoReadAhead> void inKeyOrder(Visit visit, Ahead ahead = {}) {
    releaseTable();
    visitInKeyOrder(
        ends.size(), [this](std::int32_t number) { return nameOf(number); }, visit, ahead);
  }

  void release();

  // The name numbered `number`.
  std::string_view nameOf(std::int32_t number) const {
    const auto n = static_cast<std::size_t>(number);
    const std::size_t begin = n == 0 ? 0 : ends[n - 1];
    return {nameBytes.data() + begin, ends[n] - begin};
  }

private:
  NameHash nameHash;
  TabulationHash slotHash;
  Slots slots;
  VertexArray<std::uint64_t> values; // by number, each name's nameHash
  VertexArray<std::size_t> ends;     // by number, where each name ends in `nameBytes`
  VertexArray<char> nameBytes;       // the names, one after another

  // Keeps the new name `name`, whose nameHash is `value`, as the next number's.
  void keep(std::string_view name, std::uint64_t value);
  void releaseTable();
};

} // namespace label_edges
