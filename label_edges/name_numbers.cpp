/*
 * Stores each new name's bytes, end and hash under the next number, and counts or frees that
 * memory.
 */
#include "name_numbers.hpp"

#include <algorithm>

namespace label_edges {

std::uint64_t NameNumbers::bytes() const {
  return sizeof slotHash + slots.bytes() + 8 * std::uint64_t{values.capacity()} +
         8 * std::uint64_t{ends.capacity()} + nameBytes.capacity();
}

// A block twice the largest one's size.
std::uint64_t NameNumbers::growthBytes() const {
  return 2 * std::max({slots.bytes(), 8 * std::uint64_t{values.capacity()},
                       8 * std::uint64_t{ends.capacity()}, std::uint64_t{nameBytes.capacity()}});
}

void NameNumbers::release() {
  releaseTable();
  decltype(ends)().swap(ends);
  decltype(nameBytes)().swap(nameBytes);
}

void NameNumbers::keep(std::string_view name, std::uint64_t value) {
  nameBytes.insert(nameBytes.end(), name.begin(), name.end());
  // Taken after the bytes are in: "ab" then "cde" gives ends 2 and 5.
  ends.push_back(nameBytes.size());
  values.push_back(value);
}

void NameNumbers::releaseTable() {
  slots.release();
  // Swapping frees the block, which clear() would keep; nameOf() still works, needing only ends
  // and nameBytes.
  decltype(values)().swap(values);
}

} // namespace label_edges
