// Numbering ids, in process: the table by id and its bounds, the move to the hashed table, and
// the orders the numbers are given back in.
#include "id_numbers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using namespace label_edges;

using Pairs = std::vector<std::pair<std::uint64_t, std::int32_t>>;

Pairs inKeyOrder(const IdNumbers &numbers) {
  Pairs seen;
  numbers.inKeyOrder([&seen](std::uint64_t id, std::int32_t number) {
    seen.push_back({id, number});
  });
  return seen;
}

TEST(IdNumbers, NumbersInTheOrderIdsFirstAppearAcrossTheMoveToHashing) {
  RandomWords random;
  IdNumbers numbers(random);
  for (const std::uint64_t id : std::vector<std::uint64_t>{5, 6, 1, 2, 5})
    numbers.numberOf(id);
  // Past any bound the text allows: the ids move to the hashed table, keeping their numbers.
  EXPECT_EQ(numbers.numberOf(INT64_MAX), 4);
  EXPECT_EQ(numbers.numberOf(7), 5);
  EXPECT_EQ(numbers.numberOf(1), 2);
  EXPECT_EQ(numbers.vertices(), 6);
  EXPECT_EQ(inKeyOrder(numbers), (Pairs{{1, 2}, {2, 3}, {5, 0}, {6, 1}, {7, 5}, {INT64_MAX, 4}}));
}

// The largest id the table by id takes, given what is known of the text and of the cap.
struct BoundCase {
  const char *name;
  std::uint64_t textBytes, cap; // a cap of 0: none
  std::uint64_t largestDense;
};

class DenseBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(DenseBounds, HoldIdsUpToTheBoundAndHashPastIt) {
  for (const std::uint64_t id : {GetParam().largestDense, GetParam().largestDense + 1}) {
    RandomWords random;
    IdNumbers numbers(random);
    if (GetParam().cap > 0)
      numbers.capDense(GetParam().cap);
    numbers.knowText(GetParam().textBytes);
    const std::uint64_t empty = numbers.bytes();
    numbers.numberOf(id);
    // A table by id holds an entry of 4 bytes for every id up to the one met; a hashed table,
    // a few for the one id.
    EXPECT_EQ(numbers.bytes() - empty >= 4 * id, id == GetParam().largestDense) << id;
  }
}

INSTANTIATE_TEST_SUITE_P(
    IdNumbers, DenseBounds,
    testing::Values(BoundCase{"NoTextKnown", 0, 0, (1 << 16) - 1},
                    // Two entries a byte of text, past the first 2^16.
                    BoundCase{"ByTheText", 1 << 20, 0, (1 << 19) + (1 << 16) - 1},
                    BoundCase{"ByTheCap", 1 << 20, 1000, 999},
                    BoundCase{"CapAboveTheText", 1 << 20, 1 << 30, (1 << 19) + (1 << 16) - 1}),
    [](const testing::TestParamInfo<BoundCase> &c) { return std::string(c.param.name); });

TEST(IdNumbers, BatchesReadAheadChangeNothing) {
  RandomWords random;
  IdNumbers dense(random), hashed(random);
  hashed.numberOf(INT64_MAX);
  const std::uint64_t ids[] = {3, 1 << 20, 3, 9};
  for (IdNumbers *numbers : {&dense, &hashed}) {
    numbers->readAhead(ids, 4);
    const std::int32_t first = numbers->numberOf(3);
    EXPECT_EQ(numbers->numberOf(ids[2]), first);
    EXPECT_EQ(numbers->numberOf(9), first + 1);
  }
}

} // namespace
