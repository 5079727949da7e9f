// What numbering vertices means, for ids (IdNumbers) and for names (NameNumbers) alike: each
// key is given a vertex number, 0 first, in the order the keys first appear. Both offer, with
// the key always before its number:
//
//   std::int32_t numberOf(Key key)    the key's number, the next one when it is new; -1 when it
//                                     is new and there are INT32_MAX vertices already
//   std::int32_t vertices() const     how many keys have a number
//   void knowText(std::uint64_t n)    the input holds at least n bytes of text, which bounds
//                                     how far a table by id may grow
//   void capDense(std::uint64_t n)    a table by id holds at most n entries, whatever the text
//   std::uint64_t bytes() const       the memory the numbers take
//   std::uint64_t growthBytes() const the most their next growth takes at once besides
//   eachVertex(visit, ahead)          visit(key, number) for every vertex, in the order that
//                                     is quickest; names go by number
//   inKeyOrder(visit, ahead)          visit(key, number) for every vertex in increasing key
//                                     order, the order of the labels file; no key is numbered
//                                     after it
//   Where the numbers come out of order, both call ahead(number), which may be left out, some
//   vertices before visit, for what visit looks up by number to be read ahead.
//   void release()                    frees the numbers
//
// Names have no table by id: their knowText and capDense do nothing. Ids are also numbered in
// batches, readAhead(keys, count) first reading ahead where numberOf will look.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace label_edges {

// The ahead of eachVertex and inKeyOrder that reads nothing ahead.
struct NoReadAhead {
  void operator()(std::int32_t) const {}
};
// How many vertices on eachVertex and inKeyOrder call ahead: enough for the cache misses of
// many to overlap.
constexpr std::size_t kVerticesAhead = 16;

// Calls visit(keyOf(number), number) for each of the numbers 0 to count - 1, in increasing key
// order, where no two numbers have the same key, and ahead(number) kVerticesAhead before.
template <class KeyOf, class Visit, class Ahead>
void visitInKeyOrder(std::size_t count, KeyOf keyOf, Visit visit, Ahead ahead) {
  std::vector<std::int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&keyOf](std::int32_t a, std::int32_t b) { return keyOf(a) < keyOf(b); });
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kVerticesAhead < count)
      ahead(order[i + kVerticesAhead]);
    visit(keyOf(order[i]), order[i]);
  }
}

} // namespace label_edges
