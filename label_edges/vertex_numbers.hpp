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
//   eachVertex(visit)                 visit(key, number) for every vertex, in the order that
//                                     is quickest; names go by number
//   inKeyOrder(visit)                 visit(key, number) for every vertex in increasing key
//                                     order, the order of the labels file; no key is numbered
//                                     after it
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

// Calls visit(keyOf(number), number) for each of the numbers 0 to count - 1, in increasing key
// order, where no two numbers have the same key.
template <class KeyOf, class Visit>
void visitInKeyOrder(std::size_t count, KeyOf keyOf, Visit visit) {
  std::vector<std::int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&keyOf](std::int32_t a, std::int32_t b) { return keyOf(a) < keyOf(b); });
  for (const std::int32_t number : order)
    visit(keyOf(number), number);
}

} // namespace label_edges
