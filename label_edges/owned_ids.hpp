// The ids one rank owns, each with a value of 64 bits: its first place, then its number.
#pragma once

#include "hashing.hpp"
#include "memory.hpp"
#include "read_ahead.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace label_edges {

// Open addressing over slots of an id and its value, at most three quarters full, probed
// linearly from a keyed hash: four slots share a cache line, so that probing on costs little. An id
// lies in one slot with its value, so that looking it up misses the caches once, where a table of
// numbers and an array of ids by number miss twice.
class OwnedIds {
public:
  using Key = std::uint64_t;
  struct IdAndValue {
    std::uint64_t id, value;
  };
  // Every id and its value, in increasing id order (takeInKeyOrder()).
  struct InOrder {
    VertexArray<IdAndValue> ids;
    std::size_t size() const { return ids.size(); }
    std::uint64_t keyAt(std::size_t k) const { return ids[k].id; }
    std::uint64_t valueAt(std::size_t k) const { return ids[k].value; }
    std::uint64_t bytes() const { return sizeof(IdAndValue) * std::uint64_t{ids.capacity()}; }
  };

  explicit OwnedIds(RandomWords &random) : hash(random) { slots.assign(kLeastSlots, kFreeSlot); }

  // What valueOf() and find() take with each id, computed once for both and readAhead().
  std::uint64_t hashOf(std::uint64_t id) const { return hash(id); }
  // The value of `id`, whose hashOf() is `idHash`, made `value` where the id is new.
  std::uint64_t &valueOf(std::uint64_t id, std::uint64_t idHash, std::uint64_t value) {
    std::size_t at = slotOf(id, idHash);
    if (slots[at].id == id)
      return slots[at].value;
    if (4 * (count + 1) > 3 * slots.size()) {
      grow();
      at = slotOf(id, idHash);
    }
    ++count;
    slots[at] = {id, value};
    return slots[at].value;
  }
  // Whether adding `more` ids may grow the table, taking growthBytes() besides.
  bool growsWithin(std::size_t more, std::size_t = 0) const {
    return 4 * (count + more) > 3 * slots.size();
  }
  // The value of `id`, whose hashOf() is `idHash`, or null where it is not here.
  const std::uint64_t *find(std::uint64_t id, std::uint64_t idHash) const {
    const IdAndValue &slot = slots[slotOf(id, idHash)];
    return slot.id == id ? &slot.value : nullptr;
  }
  // Reads ahead the slot where valueOf() and find() start for an id whose hashOf() is
  // `idHash`.
  [[gnu::always_inline]] void readAhead(std::uint64_t idHash) const {
    label_edges::readAhead(&slots[idHash & (slots.size() - 1)]);
  }

  // visit(id, value) for every id here, in the order of the slots, the same from call to call
  // while none is added.
  template <class Visit> void eachKey(Visit visit) {
    for (IdAndValue &slot : slots)
      if (slot.id != kFree)
        visit(slot.id, slot.value);
  }
  // Every id and its value, in increasing id order, in the table's own block, which it hands
  // over: the table is left empty.
  InOrder takeInKeyOrder() {
    const auto taken = std::remove_if(slots.begin(), slots.end(),
                                      [](const IdAndValue &slot) { return slot.id == kFree; });
    slots.erase(taken, slots.end());
    std::sort(slots.begin(), slots.end(),
              [](const IdAndValue &a, const IdAndValue &b) { return a.id < b.id; });
    InOrder inOrder;
    inOrder.ids.swap(slots);
    count = 0;
    return inOrder;
  }

  std::size_t size() const { return count; }
  std::uint64_t bytes() const { return sizeof(IdAndValue) * std::uint64_t{slots.capacity()}; }
  // The most the next growth takes at once besides: the slots twice over.
  std::uint64_t growthBytes() const { return 2 * bytes(); }
  void release() {
    decltype(slots)().swap(slots);
    count = 0;
  }

private:
  // No id is past 2^63 - 1: a free slot holds this.
  static constexpr std::uint64_t kFree = UINT64_MAX;
  static constexpr IdAndValue kFreeSlot{kFree, 0};
  static constexpr std::size_t kLeastSlots = std::size_t{1} << 10;

  TabulationHash hash;
  VertexArray<IdAndValue> slots; // a power of two of them, but once taken
  std::size_t count = 0;

  // The slot holding `id`, or the free one where it would go.
  std::size_t slotOf(std::uint64_t id, std::uint64_t idHash) const {
    std::size_t at = static_cast<std::size_t>(idHash & (slots.size() - 1));
    while (slots[at].id != id && slots[at].id != kFree)
      at = (at + 1) & (slots.size() - 1);
    return at;
  }
  // Twice as many slots, holding the same ids and values.
  void grow() {
    VertexArray<IdAndValue> old(2 * slots.size(), kFreeSlot);
    old.swap(slots);
    for (const IdAndValue &slot : old)
      if (slot.id != kFree)
        slots[slotOf(slot.id, hash(slot.id))] = slot;
  }
};

} // namespace label_edges
