// The table of the ids a rank owns, in process.
#include "lines.hpp"
#include "owned_ids.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

using namespace label_edges;

// Through many growths, every id keeps the value it was first given, as a map keeps it, and an
// id never added is not found; the ids at both ends of the range are ids like any other.
TEST(OwnedIds, KeepsEveryIdWithItsValueThroughEveryGrowth) {
  RandomWords random;
  OwnedIds table(random);
  std::map<std::uint64_t, std::uint64_t> expected;
  std::mt19937_64 rng(3);
  for (std::uint64_t i = 0; i < 200'000; ++i) {
    const std::uint64_t id = i % 5 == 0 ? i : rng() >> 1; // dense runs and scattered ids
    const std::uint64_t value = table.valueOf(id, i);
    EXPECT_EQ(value, expected.emplace(id, i).first->second) << "id " << id;
  }
  for (const std::uint64_t end : {std::uint64_t{0}, kLargestId})
    table.valueOf(end, 7) += 1;
  expected[kLargestId] = 8;
  expected[0] += 1;
  ASSERT_EQ(table.size(), expected.size());
  std::map<std::uint64_t, std::uint64_t> visited;
  table.eachId([&visited](std::uint64_t id, std::uint64_t value) { visited.emplace(id, value); });
  EXPECT_TRUE(visited == expected) << "eachId visits other ids or values";
  for (const auto &[id, value] : expected) {
    const std::uint64_t *found = table.find(id);
    ASSERT_NE(found, nullptr) << "id " << id;
    EXPECT_EQ(*found, value) << "id " << id;
  }
  EXPECT_EQ(table.find(kLargestId - 1), nullptr);
}

} // namespace
