// Merging what two ranks found: one's forest sent as bytes, joined to the other's. The bytes
// are the same on every host of a job, which runs one build.
#pragma once

#include "edge_reader.hpp"
#include "labelling.hpp"
#include "memory.hpp"
#include "read_ahead.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace label_edges {

// Appends `value`'s bytes to `bytes`.
template <class Value> void put(std::string &bytes, const Value &value) {
  bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}
// Reads `value` from `bytes` at `at`, moving `at` past it.
template <class Value> void get(std::string_view bytes, std::size_t &at, Value &value) {
  std::memcpy(&value, bytes.data() + at, sizeof value);
  at += sizeof value;
}
// Appends `text` to `bytes`, its size first.
inline void putText(std::string &bytes, std::string_view text) {
  put(bytes, std::uint64_t{text.size()});
  bytes.append(text);
}
// The text putText wrote in `bytes` at `at`, moving `at` past it.
inline std::string_view getText(std::string_view bytes, std::size_t &at) {
  std::uint64_t size = 0;
  get(bytes, at, size);
  const std::string_view text(bytes.data() + at, static_cast<std::size_t>(size));
  at += text.size();
  return text;
}

// The keys of this many vertices go in one message: a MiB of ids, which a budget allows for.
constexpr std::size_t kKeysAMessage = std::size_t{1} << 17;

// How many messages the keys of `vertices` vertices go in.
inline std::size_t keyMessages(std::uint64_t vertices) {
  return static_cast<std::size_t>((vertices + kKeysAMessage - 1) / kKeysAMessage);
}

// A forest's keys by number as a merge sends them, kKeysAMessage a message: ids in 8 bytes
// each, straight from their array by number, which a receiver numbers as they lie. Names are
// never merged: they are spread over the ranks instead.
template <class Numbers> class KeysToSend {
public:
  // Throws std::bad_alloc where ids held by id find no room for an array by number.
  explicit KeysToSend(const Numbers &keys) : numbers(keys) {
    if (const VertexArray<std::uint64_t> *hashed = numbers.idsByNumber()) {
      byNumber = hashed->data();
    } else {
      made.resize(static_cast<std::size_t>(numbers.vertices()));
      numbers.eachVertex([this](std::uint64_t id, std::int32_t number) {
        made[static_cast<std::size_t>(number)] = id;
      });
      byNumber = made.data();
    }
  }
  KeysToSend(const KeysToSend &) = delete;
  KeysToSend &operator=(const KeysToSend &) = delete;

  // Message m of keyMessages(), where the ids lie.
  std::string_view message(std::size_t m) const {
    const auto count = static_cast<std::size_t>(numbers.vertices());
    const std::size_t first = m * kKeysAMessage, last = std::min(count, first + kKeysAMessage);
    return {reinterpret_cast<const char *>(byNumber + first),
            (last - first) * sizeof(std::uint64_t)};
  }

private:
  const Numbers &numbers;
  const std::uint64_t *byNumber = nullptr; // the ids by number
  // The ids by number, where the table by id holds them: from the heap, whose pages the
  // pieces freed are resident already, which a block fresh from the system is not.
  std::vector<std::uint64_t> made;
};

// The trees of this many vertices go in one message: a MiB, which a budget allows for.
constexpr std::size_t kTreesAMessage = std::size_t{1} << 18;
// What a vertex's tree takes in a message: its root.
constexpr std::size_t kTreeBytes = sizeof(std::int32_t);

// The trees of a finished forest's (Labelling's finishForest()) vertices `first` up to `last`
// as bytes, in `message`, which holds kTreesAMessage roots already: the root of each, by number.
template <class Numbers>
std::string_view treesOf(Labelling<Numbers> &forest, std::size_t first, std::size_t last,
                         std::vector<std::int32_t> &message) {
  message.resize(last - first);
  forest.rootsOf(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first),
                 message.data());
  return {reinterpret_cast<const char *>(message.data()), message.size() * kTreeBytes};
}

// How many messages of trees a forest of `vertices` vertices goes in.
inline std::size_t treeMessages(std::size_t vertices) {
  return (vertices + kTreesAMessage - 1) / kTreesAMessage;
}

// Joins to a rank's labelling, still in pieces, another rank's forest, sent as its keys
// (KeysToSend) and then its trees (treesOf), a message at a time. Its vertices are numbered
// with the labelling's numbers, and each is joined to its root straight in the forest: the
// other rank's search has found that they are one. The other forest's inputs come after this
// one's: its vertices new here are numbered in its order, after those met here, so that the
// numbers stay in the order vertices first occur.
template <class Numbers> class ForestMerge {
public:
  explicit ForestMerge(Labelling<Numbers> &into) : labelling(into), numbers(into.vertexNumbers()) {}

  // Takes how many of the other forest's vertices are to come, and room for their numbers here;
  // fails, with no place, where that passes the budget.
  Outcome expectKeys(std::uint64_t count) {
    if (Outcome failure = labelling.roomFor(sizeof(std::int32_t) * count))
      return failure;
    local.resize(static_cast<std::size_t>(count));
    return std::nullopt;
  }
  // Numbers here the vertices of the next message of keys (KeysToSend's), once the last comes
  // each in a tree of its own where it is new; fails, with no place, past INT32_MAX vertices or
  // where they would pass the budget.
  Outcome numberKeys(std::string_view keys);
  // How many messages of trees are to come.
  std::size_t messages() const { return treeMessages(local.size()); }
  // Takes the next message of trees. Holds nothing more than numberKeys() counted.
  void joinTrees(std::string_view trees);

private:
  // How many vertices on a merge reads ahead: enough for the cache misses of many to overlap.
  static constexpr std::size_t kVerticesAhead = 16;
  // Keys numbered between two looks at the budget, as edges are read between two.
  static constexpr std::size_t kKeysBetweenLooks = PieceSizes::kLookEvery;

  Labelling<Numbers> &labelling;
  Numbers &numbers;
  VertexArray<std::int32_t> local; // the other forest's vertices' numbers here
  std::size_t numbered = 0;        // its vertices numbered so far
  std::size_t taken = 0;           // its trees taken so far

  bool numberIds(const char *ids, std::size_t count);
};

template <class Numbers> Outcome ForestMerge<Numbers>::numberKeys(std::string_view keys) {
  // The message is held while its vertices are numbered, with their numbers here. The numbers
  // grow within the room the labelling keeps for their next growth, looked at as often as
  // while edges are read.
  const std::uint64_t held = keys.size() + sizeof(std::int32_t) * std::uint64_t{local.capacity()};
  const Failure overflow{"", "more than " + std::to_string(INT32_MAX) + " vertices"};
  for (std::size_t at = 0; at < keys.size() && numbered < local.size();) {
    if (Outcome failure = labelling.roomFor(held))
      return failure;
    const std::size_t last = std::min(local.size(), numbered + kKeysBetweenLooks);
    const std::size_t count = std::min(last - numbered, (keys.size() - at) / sizeof(std::uint64_t));
    if (!numberIds(keys.data() + at, count))
      return overflow;
    at += count * sizeof(std::uint64_t);
  }
  if (numbered < local.size())
    return std::nullopt; // more to come
  if (Outcome failure = labelling.roomFor(held))
    return failure;
  labelling.coverVertices();
  return std::nullopt;
}

// Numbers the next `count` of the sender's vertices, whose ids lie at `ids`, a batch at a time,
// where their numbers lie read ahead first.
template <class Numbers> bool ForestMerge<Numbers>::numberIds(const char *ids, std::size_t count) {
  std::array<std::uint64_t, kMostReadAhead> batch{};
  for (std::size_t start = 0; start < count; start += batch.size()) {
    const std::size_t size = std::min(batch.size(), count - start);
    std::memcpy(batch.data(), ids + start * sizeof batch[0], size * sizeof batch[0]);
    numbers.readAhead(batch.data(), size);
    for (std::size_t k = 0; k < size; ++k, ++numbered) {
      local[numbered] = numbers.numberOf(batch[k]);
      if (local[numbered] < 0)
        return false;
    }
  }
  return true;
}

template <class Numbers> void ForestMerge<Numbers>::joinTrees(std::string_view trees) {
  const std::size_t last = std::min(local.size(), taken + kTreesAMessage);
  const auto rootAt = [&trees](std::size_t k) {
    std::int32_t root = 0;
    std::memcpy(&root, trees.data() + k * kTreeBytes, sizeof root);
    return static_cast<std::size_t>(root);
  };
  const PieceLabelling<Numbers> &forest = labelling.components();
  // Read ahead: the numbers here of the roots 3 kVerticesAhead on; the links of the ends twice
  // as far on; those of their parents kVerticesAhead on.
  constexpr std::size_t kFar = 2 * kVerticesAhead;
  for (std::size_t i = taken, k = 0; i < last; ++i, ++k) {
    if (i + kFar + kVerticesAhead < last)
      readAhead(&local[rootAt(k + kFar + kVerticesAhead)]);
    if (i + kFar < last) {
      forest.readAheadLinkOf(local[i + kFar]);
      forest.readAheadLinkOf(local[rootAt(k + kFar)]);
    }
    if (i + kVerticesAhead < last) {
      forest.readAheadParentLinkOf(local[i + kVerticesAhead]);
      forest.readAheadParentLinkOf(local[rootAt(k + kVerticesAhead)]);
    }
    const std::int32_t v = local[i], root = local[rootAt(k)];
    if (root != v)
      labelling.joinTrees(v, root);
  }
  taken = last;
}

} // namespace label_edges
