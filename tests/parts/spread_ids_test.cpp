// Ids spread over the ranks of a job, run under mpirun on a few ranks: every rank reads a list
// of ids that every rank can make, so that each checks what the job as a whole should give.
#include "spread_ids.hpp"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace label_edges;

Job thisJob() {
  Job job;
  MPI_Comm_rank(MPI_COMM_WORLD, &job.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &job.ranks);
  return job;
}

// The ids rank `rank` reads, in `batches` batches: some met on every rank, some on this one
// only, and ids from both ends of the range. A rank may read none.
std::vector<std::vector<std::uint64_t>> idsOf(int rank, std::size_t batches) {
  std::mt19937_64 rng(static_cast<std::uint64_t>(rank) + 7);
  std::vector<std::vector<std::uint64_t>> read(batches);
  if (rank == 1)
    return read; // a rank whose share is empty
  for (std::vector<std::uint64_t> &batch : read) {
    for (int i = 0; i < 5000; ++i) {
      const std::uint64_t shared = rng() % 3000, own = (rng() >> 1) | 1;
      batch.push_back(i % 3 == 0 ? own : shared);
      batch.push_back(i % 7 == 0 ? kLargestId - shared : shared * 1'000'003);
    }
  }
  return read;
}

// Every id of the job in the order the ranks read them, rank by rank, numbered by first
// appearance.
std::map<std::uint64_t, std::int32_t> numbersOfAll(const Job &job, std::size_t batches) {
  std::map<std::uint64_t, std::int32_t> numbers;
  for (int rank = 0; rank < job.ranks; ++rank)
    for (const std::vector<std::uint64_t> &batch : idsOf(rank, batches + std::size_t(rank)))
      for (const std::uint64_t id : batch)
        numbers.emplace(id, static_cast<std::int32_t>(numbers.size()));
  return numbers;
}

// Each rank sends its batches, rank r in 2 + r of them, and takes part in the others' steps
// until every rank is done, as the reading does.
void sendEveryFirstPlace(SpreadIds &spread, const Job &job) {
  const auto batches = idsOf(job.rank, 2 + std::size_t(job.rank));
  for (std::size_t b = 0; b < batches.size(); ++b)
    spread.sendFirstPlaces(batches[b], batches[b].size(), b + 1 == batches.size());
  spread.endFirstPlaces();
}

TEST(SpreadIds, NumbersEveryIdInTheOrderTheWholeJobFirstReadsIt) {
  const Job job = thisJob();
  SpreadIds spread(job, 11, std::nullopt);
  sendEveryFirstPlace(spread, job);
  ASSERT_FALSE(spread.numberAll());
  const std::map<std::uint64_t, std::int32_t> expected = numbersOfAll(job, 2);
  EXPECT_EQ(spread.vertices(), static_cast<std::int32_t>(expected.size()));
  // Read again, each id gets its number, and an id never read none.
  auto batches = idsOf(job.rank, 2 + std::size_t(job.rank));
  batches.front().push_back(kLargestId - 5000);
  std::vector<std::int32_t> numbers;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    spread.numbersOf(batches[b], batches[b].size(), numbers, b + 1 == batches.size());
    ASSERT_EQ(numbers.size(), batches[b].size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const auto known = expected.find(batches[b][i]);
      ASSERT_EQ(numbers[i], known == expected.end() ? -1 : known->second)
          << "id " << batches[b][i] << " on rank " << job.rank;
    }
  }
  spread.endNumbers();
}

// Rank 0 visits every id of the job once, in increasing order, with its number, as often as
// it is asked, while the other ranks hand over their own.
TEST(SpreadIds, RankZeroVisitsEveryIdInOrder) {
  const Job job = thisJob();
  SpreadIds spread(job, 12, std::nullopt);
  sendEveryFirstPlace(spread, job);
  ASSERT_FALSE(spread.numberAll());
  spread.keepKeysInOrder();
  if (job.rank != 0) {
    spread.serveKeys();
    return;
  }
  using Visit = std::pair<std::uint64_t, std::int32_t>;
  const std::map<std::uint64_t, std::int32_t> numbers = numbersOfAll(job, 2);
  const std::vector<Visit> expected(numbers.begin(), numbers.end());
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Visit> visited;
    spread.inKeyOrder(
        [&visited](std::uint64_t id, std::int32_t n) { visited.emplace_back(id, n); });
    ASSERT_EQ(visited.size(), expected.size()) << "pass " << pass;
    const auto [seen, wanted] = std::mismatch(visited.begin(), visited.end(), expected.begin());
    EXPECT_TRUE(seen == visited.end())
        << "pass " << pass << " visits id " << seen->first << " numbered " << seen->second
        << " where id " << wanted->first << " numbered " << wanted->second << " was due";
  }
  spread.endServing();
}

// The ids a rank owns pass a small budget: it says so, keeps no more, and the job ends its
// steps all the same.
TEST(SpreadIds, SaysWhereTheIdsOwnedPassTheBudget) {
  const Job job = thisJob();
  SpreadIds spread(job, 13, Budget{std::uint64_t{1} << 18, "256K"});
  sendEveryFirstPlace(spread, job);
  ASSERT_TRUE(spread.failure());
  EXPECT_TRUE(spread.failure()->overBudget);
  EXPECT_EQ(spread.failure()->what.rfind("--memory 256K is too small for the ", 0), 0u)
      << spread.failure()->what;
}

} // namespace

int main(int argc, char **argv) {
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  int anyFailed = 0;
  MPI_Allreduce(&failed, &anyFailed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  MPI_Finalize();
  return anyFailed;
}
