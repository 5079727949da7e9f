/*
 * Numbers ids through an array indexed by id while they stay below a bound, then through a hashed
 * table for good. The bound follows the size of the text and a cap; the first id past it makes
 * goSparse() move every number across unchanged.
 */
#include "id_numbers.hpp"

#include <algorithm>

namespace label_edges {

std::uint64_t IdTable::bytes() const {
  return sizeof hash + slots.bytes() + 8 * std::uint64_t{ids.capacity()};
}

// A block twice the largest one's size.
std::uint64_t IdTable::growthBytes() const {
  return 2 * std::max(slots.bytes(), 8 * std::uint64_t{ids.capacity()});
}

void IdTable::release() {
  slots.release();
  decltype(ids)().swap(ids);
}

void IdNumbers::knowText(std::uint64_t bytes) {
  // Never lowers the bound, except to the cap: 1,000,000 bytes of text allow 500,000 + 65,536 =
  // 565,536 entries.
  denseBound = std::min(denseCap, std::max(denseBound, bytes / 2 + (1u << 16)));
}

void IdNumbers::capDense(std::uint64_t entries) {
  denseCap = std::max<std::uint64_t>(entries, 1);
  denseBound = std::min(denseBound, denseCap);
}

std::uint64_t IdNumbers::bytes() const {
  return 4 * std::uint64_t{byId.capacity()} + table.bytes();
}

// The table by id's next size, or the hashed table its ids move to.
std::uint64_t IdNumbers::growthBytes() const {
  if (sparse)
    return table.growthBytes();
  const std::uint64_t next = std::min<std::uint64_t>(denseBound, 2 * std::uint64_t{byId.size()});
  return std::max(4 * next, 24 * std::uint64_t(count) + table.bytes());
}

void IdNumbers::release() {
  decltype(byId)().swap(byId);
  table.release();
}

bool IdNumbers::coverDensely(std::uint64_t id) {
  if (id >= denseBound)
    return false;
  // At least doubles the array, within the bound, so that ids rising one by one do not resize it
  // each time.
  const std::uint64_t size = std::min<std::uint64_t>(
      denseBound, std::max<std::uint64_t>(id + 1, 2 * std::uint64_t{byId.size()}));
  byId.resize(static_cast<std::size_t>(size), -1);
  return true;
}

void IdNumbers::goSparse() {
  std::vector<std::uint64_t> byNumber(static_cast<std::size_t>(count));
  for (std::size_t id = 0; id < byId.size(); ++id)
    if (byId[id] >= 0)
      byNumber[static_cast<std::size_t>(byId[id])] = id;
  decltype(byId)().swap(byId);
  // The table numbers ids as they come, so adding them in number order gives each its old number.
  for (const std::uint64_t id : byNumber)
    table.numberOf(id);
  sparse = true;
}

} // namespace label_edges
