// The names one rank owns, each with a value of 64 bits: its first place, then its number.
#pragma once

#include "hashing.hpp"
#include "memory.hpp"
#include "read_ahead.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace label_edges {

// Open addressing over slots of a name's hash, its value and where its bytes lie, at most three
// quarters full, probed linearly: the bytes of a name are read only where the hashes agree. The
// names' bytes lie one after another in a block of their own. A name's hash is its NameHash
// mixed by a TabulationHash, since the NameHash's low bits follow the name's first bytes.
class OwnedNames {
public:
  using Key = std::string_view;
  struct Slot {
    std::uint64_t hash, value, begin, size;
  };
  // Every name and its value, in increasing name order (takeInKeyOrder()).
  struct InOrder {
    VertexArray<char> text;
    VertexArray<Slot> names;
    std::size_t size() const { return names.size(); }
    std::string_view keyAt(std::size_t k) const {
      return {text.data() + names[k].begin, names[k].size};
    }
    std::uint64_t valueAt(std::size_t k) const { return names[k].value; }
    std::uint64_t bytes() const { return text.capacity() + sizeof(Slot) * names.capacity(); }
  };

  explicit OwnedNames(RandomWords &random) : hashOfName(random), mix(random) {
    slots.assign(kLeastSlots, kFreeSlot);
  }

  // What valueOf() and find() take with each name, computed once for both and readAhead().
  std::uint64_t hashOf(std::string_view name) const { return mix(hashOfName(name)) >> 1; }
  // The value of `name`, whose hashOf() is `hash`, made `value` where the name is new.
  std::uint64_t &valueOf(std::string_view name, std::uint64_t hash, std::uint64_t value) {
    std::size_t at = slotOf(name, hash);
    if (slots[at].hash == hash)
      return slots[at].value;
    if (4 * (count + 1) > 3 * slots.size()) {
      grow();
      at = slotOf(name, hash);
    }
    ++count;
    slots[at] = {hash, value, text.size(), name.size()};
    text.insert(text.end(), name.begin(), name.end());
    return slots[at].value;
  }
  // Whether adding `more` names of `moreBytes` bytes in all may grow the table, taking
  // growthBytes() besides.
  bool growsWithin(std::size_t more, std::size_t moreBytes) const {
    return 4 * (count + more) > 3 * slots.size() || text.size() + moreBytes > text.capacity();
  }
  // The value of `name`, whose hashOf() is `hash`, or null where it is not here.
  const std::uint64_t *find(std::string_view name, std::uint64_t hash) const {
    const Slot &slot = slots[slotOf(name, hash)];
    return slot.hash == hash ? &slot.value : nullptr;
  }
  // Reads ahead the slot where valueOf() and find() start for a name whose hashOf() is `hash`.
  [[gnu::always_inline]] void readAhead(std::uint64_t hash) const {
    label_edges::readAhead(&slots[hash & (slots.size() - 1)]);
  }

  // visit(name, value) for every name here, in the order of the slots, the same from call to
  // call while none is added.
  template <class Visit> void eachKey(Visit visit) {
    for (Slot &slot : slots)
      if (slot.hash != kFree)
        visit(std::string_view(text.data() + slot.begin, slot.size), slot.value);
  }
  // Every name and its value in increasing name order, in the table's own blocks, which it
  // hands over: the table is left empty.
  InOrder takeInKeyOrder() {
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [](const Slot &slot) { return slot.hash == kFree; }),
                slots.end());
    const char *bytes = text.data();
    std::sort(slots.begin(), slots.end(), [bytes](const Slot &a, const Slot &b) {
      return std::string_view(bytes + a.begin, a.size) < std::string_view(bytes + b.begin, b.size);
    });
    InOrder inOrder;
    inOrder.text.swap(text);
    inOrder.names.swap(slots);
    count = 0;
    return inOrder;
  }

  std::size_t size() const { return count; }
  std::uint64_t bytes() const {
    return sizeof(Slot) * std::uint64_t{slots.capacity()} + text.capacity();
  }
  // The most the next growth takes at once besides: the slots, or the names' bytes, twice over.
  std::uint64_t growthBytes() const {
    return 2 *
           std::max<std::uint64_t>(sizeof(Slot) * std::uint64_t{slots.capacity()}, text.capacity());
  }
  void release() {
    decltype(slots)().swap(slots);
    decltype(text)().swap(text);
    count = 0;
  }

private:
  // No hash of a name reaches 2^63: a free slot holds this.
  static constexpr std::uint64_t kFree = UINT64_MAX;
  static constexpr Slot kFreeSlot{kFree, 0, 0, 0};
  static constexpr std::size_t kLeastSlots = std::size_t{1} << 10;

  NameHash hashOfName;
  TabulationHash mix;
  VertexArray<Slot> slots; // a power of two of them, but once taken
  VertexArray<char> text;  // the names' bytes, in the order they came
  std::size_t count = 0;

  bool holds(const Slot &slot, std::string_view name, std::uint64_t hash) const {
    return slot.hash == hash && std::string_view(text.data() + slot.begin, slot.size) == name;
  }
  // The slot holding `name`, or the free one where it would go.
  std::size_t slotOf(std::string_view name, std::uint64_t hash) const {
    std::size_t at = hash & (slots.size() - 1);
    while (slots[at].hash != kFree && !holds(slots[at], name, hash))
      at = (at + 1) & (slots.size() - 1);
    return at;
  }
  // Twice as many slots, holding the same names and values.
  void grow() {
    VertexArray<Slot> old(2 * slots.size(), kFreeSlot);
    old.swap(slots);
    for (const Slot &slot : old)
      if (slot.hash != kFree) {
        std::size_t at = slot.hash & (slots.size() - 1);
        while (slots[at].hash != kFree)
          at = (at + 1) & (slots.size() - 1);
        slots[at] = slot;
      }
  }
};

} // namespace label_edges
