// Ids or names spread over the ranks of a job, run under mpirun on a few ranks: every rank reads
// a list of keys that every rank can make, so that each checks what the job as a whole should
// give.
#include "spread_keys.hpp"

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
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

// How a test makes its keys from the numbers idsOf() gives: ids as they are, names as text of
// any length, which orders them otherwise.
std::uint64_t keyFor(std::uint64_t n, IdKeys) {
  return n;
}
std::string keyFor(std::uint64_t n, NameKeys) {
  return n % 3 == 0 ? std::to_string(n) : std::string(n % 40, 'x') + std::to_string(n);
}

template <class Keys> class SpreadKeysTest : public testing::Test {
protected:
  using KeyKept = decltype(keyFor(0, Keys{})); // as a map keeps it
  using List = typename Keys::List;

  // The keys rank `rank` reads, in `batches` batches, as idsOf() gives them.
  static std::vector<List> keysOf(int rank, std::size_t batches) {
    std::vector<List> read;
    for (const std::vector<std::uint64_t> &ids : idsOf(rank, batches)) {
      read.emplace_back();
      for (const std::uint64_t id : ids)
        read.back().push_back(keyFor(id, Keys{}));
    }
    return read;
  }
  // Every key of the job in the order the ranks read them, rank by rank, numbered by first
  // appearance.
  static std::map<KeyKept, std::int32_t> numbersOfAll(const Job &job, std::size_t batches) {
    std::map<KeyKept, std::int32_t> numbers;
    for (int rank = 0; rank < job.ranks; ++rank)
      for (const List &batch : keysOf(rank, batches + std::size_t(rank)))
        for (std::size_t k = 0; k < batch.size(); ++k)
          numbers.emplace(KeyKept(batch[k]), static_cast<std::int32_t>(numbers.size()));
    return numbers;
  }
  // Each rank sends its batches, rank r in 2 + r of them, and takes part in the others' steps
  // until every rank is done, as the reading does.
  static void sendEveryFirstPlace(SpreadKeys<Keys> &spread, const Job &job) {
    const std::vector<List> batches = keysOf(job.rank, 2 + std::size_t(job.rank));
    for (std::size_t b = 0; b < batches.size(); ++b)
      spread.sendFirstPlaces(batches[b], batches[b].size(), b + 1 == batches.size());
    spread.endFirstPlaces();
  }
  // The job's keys, made with `seed` and without a budget, sent and numbered: `numbered`.
  void numberEveryKey(std::uint64_t seed) {
    numbered.emplace(thisRank, seed, std::nullopt);
    sendEveryFirstPlace(*numbered, thisRank);
    ASSERT_FALSE(numbered->numberAll());
  }

  const Job thisRank = thisJob();
  std::optional<SpreadKeys<Keys>> numbered;
};
using KeyKinds = testing::Types<IdKeys, NameKeys>;
// The tests' names: of ids, or of names.
struct KindNames {
  template <class Keys> static std::string GetName(int) {
    return Keys::kNames ? "OfNames" : "OfIds";
  }
};
TYPED_TEST_SUITE(SpreadKeysTest, KeyKinds, KindNames);

TYPED_TEST(SpreadKeysTest, NumbersEveryKeyInTheOrderTheWholeJobFirstReadsIt) {
  using Key = typename TestFixture::KeyKept;
  ASSERT_NO_FATAL_FAILURE(this->numberEveryKey(11));
  const Job &job = this->thisRank;
  SpreadKeys<TypeParam> &spread = *this->numbered;
  const std::map<Key, std::int32_t> expected = this->numbersOfAll(job, 2);
  EXPECT_EQ(spread.vertices(), static_cast<std::int32_t>(expected.size()));
  // Read again, each key gets its number, and a key never read none.
  auto batches = this->keysOf(job.rank, 2 + std::size_t(job.rank));
  batches.front().push_back(keyFor(kLargestId - 5000, TypeParam{}));
  std::vector<std::int32_t> numbers;
  for (std::size_t b = 0; b < batches.size(); ++b) {
    spread.numbersOf(batches[b], batches[b].size(), numbers, b + 1 == batches.size());
    ASSERT_EQ(numbers.size(), batches[b].size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const auto known = expected.find(Key(batches[b][i]));
      ASSERT_EQ(numbers[i], known == expected.end() ? -1 : known->second)
          << "key " << batches[b][i] << " on rank " << job.rank;
    }
  }
  spread.endNumbers();
  // Once every rank is through, one more step numbers what one rank asks for alone.
  typename TestFixture::List asked;
  if (job.rank == 0)
    asked = batches.back();
  spread.numbersOnce(asked, numbers);
  ASSERT_EQ(numbers.size(), asked.size());
  for (std::size_t i = 0; i < asked.size(); ++i)
    ASSERT_EQ(numbers[i], expected.at(Key(asked[i]))) << "key " << asked[i] << " asked once";
}

// Rank 0 visits every key of the job once, in increasing order, with its number, as often as
// it is asked, while the other ranks hand over their own.
TYPED_TEST(SpreadKeysTest, RankZeroVisitsEveryKeyInOrder) {
  using Key = typename TestFixture::KeyKept;
  ASSERT_NO_FATAL_FAILURE(this->numberEveryKey(12));
  const Job &job = this->thisRank;
  SpreadKeys<TypeParam> &spread = *this->numbered;
  spread.keepKeysInOrder();
  if (job.rank != 0) {
    spread.serveKeys();
    return;
  }
  using Visit = std::pair<Key, std::int32_t>;
  const std::map<Key, std::int32_t> numbers = this->numbersOfAll(job, 2);
  const std::vector<Visit> expected(numbers.begin(), numbers.end());
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<Visit> visited;
    spread.inKeyOrder([&visited](auto key, std::int32_t n) { visited.emplace_back(Key(key), n); });
    ASSERT_EQ(visited.size(), expected.size()) << "pass " << pass;
    const auto [seen, wanted] = std::mismatch(visited.begin(), visited.end(), expected.begin());
    EXPECT_TRUE(seen == visited.end())
        << "pass " << pass << " visits key " << seen->first << " numbered " << seen->second
        << " where key " << wanted->first << " numbered " << wanted->second << " was due";
  }
  spread.endServing();
}

// The keys a rank owns pass a small budget: it says so, keeps no more, and the job ends its
// steps all the same.
TYPED_TEST(SpreadKeysTest, SayWhereTheKeysOwnedPassTheBudget) {
  const Job job = thisJob();
  SpreadKeys<TypeParam> spread(job, 13, Budget{std::uint64_t{1} << 18, "256K"});
  this->sendEveryFirstPlace(spread, job);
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
