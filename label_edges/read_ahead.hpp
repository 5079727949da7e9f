// Hints that bring memory a lookup will need into the cache before it is needed, so that the
// cache misses of many lookups overlap.
#pragma once

#include <cstddef>

namespace label_edges {

// The most lookups read ahead at once: enough for their cache misses to overlap, few enough for
// what they read to stay in the cache until it is used.
constexpr std::size_t kMostReadAhead = 128;

// Asks for the line holding `address` to be read, or with readAheadToWrite written; a hint
// that never faults, whatever the address. Always inlined, as is every helper that only reads
// ahead: GCC takes a function whose only effect is a prefetch for one without effects.
[[gnu::always_inline]] inline void readAhead(const void *address) {
  __builtin_prefetch(address, 0);
}
[[gnu::always_inline]] inline void readAheadToWrite(const void *address) {
  __builtin_prefetch(address, 1);
}

} // namespace label_edges
