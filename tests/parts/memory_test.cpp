// The vertices' arrays, in process: blocks from the system as they grow, and a block that
// cannot be had failing as every allocation fails.
#include "memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

using namespace label_edges;

// Grown one entry at a time across the sizes where blocks come from the heap, from the system,
// and in huge pages, the array keeps every entry.
TEST(VertexArray, KeepsItsEntriesAsItGrowsFromTheHeapToTheSystem) {
  VertexArray<std::int32_t> array;
  const std::size_t count = 2 * SystemBlocks<std::int32_t>::kHuge / sizeof(std::int32_t) + 3;
  for (std::size_t i = 0; i < count; ++i)
    array.push_back(static_cast<std::int32_t>(i));
  for (std::size_t i = 0; i < count; ++i)
    if (array[i] != static_cast<std::int32_t>(i))
      FAIL() << "entry " << i << " is " << array[i];
  array.assign(count / 2, -1);
  EXPECT_EQ(array.back(), -1);
}

// A block no system can give fails with std::bad_alloc, leaving the array as it was.
TEST(VertexArray, ABlockTooLargeFailsAsAnAllocationDoesLeavingTheArray) {
  VertexArray<std::uint64_t> array{7, 8};
  EXPECT_THROW(array.reserve(std::size_t{1} << 56), std::bad_alloc);
  EXPECT_THROW(SystemBlocks<std::uint64_t>().allocate(SIZE_MAX / 4), std::bad_alloc);
  EXPECT_EQ(array, (VertexArray<std::uint64_t>{7, 8}));
}

} // namespace
