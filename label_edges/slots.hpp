// The open-addressing table both numberings look keys up in.
#pragma once

#include "memory.hpp"
#include "read_ahead.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace label_edges {

// Slots of an open-addressing table of 2^bits slots, at most half full, probed linearly from
// the top bits of a key's hash; each holds a vertex number, or -1 when free.
class Slots {
public:
  Slots() {
    grow(0, [](std::size_t) { return std::uint64_t{0}; });
  }

  // The slot, probing from the one of `hash`, that holds a number `same` accepts, or else the
  // first free one.
  template <class Same> std::size_t probe(std::uint64_t hash, Same same) const {
    std::size_t slot = startOf(hash);
    while (numbers[slot] >= 0 && !same(numbers[slot]))
      slot = (slot + 1) & (numbers.size() - 1);
    return slot;
  }
  // Reads ahead the slot that probing for `hash` starts at.
  [[gnu::always_inline]] void readAheadStart(std::uint64_t hash) const {
    readAhead(&numbers[startOf(hash)]);
  }
  // What the slot that probing for `hash` starts at holds.
  std::int32_t numberAtStart(std::uint64_t hash) const { return numbers[startOf(hash)]; }
  // The number of the key whose hash is `hash`, found by same(number), among the `count`
  // numbered; when there is none, the key is given the number `count`, and isNew is set,
  // unless there are INT32_MAX numbers already: then -1. hashOf(n) is number n's hash.
  template <class Same, class HashOf>
  std::int32_t numberOf(std::uint64_t hash, std::size_t count, Same same, HashOf hashOf,
                        bool &isNew) {
    std::size_t slot = probe(hash, same);
    isNew = numbers[slot] < 0 && count < std::size_t{INT32_MAX};
    if (!isNew)
      return numbers[slot];
    if (2 * (count + 1) > numbers.size()) { // more than half full with one more
      grow(count, hashOf);
      slot = probe(hash, same);
    }
    numbers[slot] = static_cast<std::int32_t>(count);
    return numbers[slot];
  }
  // Twice as many slots, holding again the numbers 0 to count - 1, number n by hashOf(n).
  template <class HashOf> void grow(std::size_t count, HashOf hashOf) {
    bits = numbers.empty() ? 10 : bits + 1;
    numbers.assign(std::size_t{1} << bits, -1);
    for (std::size_t number = 0; number < count; ++number)
      numbers[probe(hashOf(number), [](std::int32_t) { return false; })] =
          static_cast<std::int32_t>(number);
  }
  void release() {
    decltype(numbers)().swap(numbers);
    bits = 0;
  }
  std::uint64_t bytes() const { return 4 * std::uint64_t{numbers.capacity()}; }

private:
  VertexArray<std::int32_t> numbers;
  unsigned bits = 0;

  // The slot probing for `hash` starts at: its top bits.
  std::size_t startOf(std::uint64_t hash) const { return std::size_t(hash >> (64 - bits)); }
};

} // namespace label_edges
