// The walks that run ahead of the destructor: they must never read a cell
// that is freed, nor overflow at any vertex count.
#include "test_support.hpp"

#include <sys/mman.h>

#include <cstdint>

// Friend of Graph and of its look-ahead: reaches the private walks.
struct LookaheadAccess {
  using Teardown = Graph::TeardownLookahead;

  struct Walk {
    std::int32_t vertex; // whose list it walks
    const Node *at;      // null when it is idle
  };
  static std::vector<Walk> walks(const Teardown &t) {
    std::vector<Walk> all;
    for (unsigned i = 0; i < Teardown::kWalks; ++i)
      all.push_back({t.walkedVertex[i], t.walk[i]});
    return all;
  }
};

namespace {

// Whether `cell` is one of the cells of the list from `head`.
bool inList(const Node *head, const Node *cell) {
  for (; head != nullptr; head = head->next)
    if (head == cell)
      return true;
  return false;
}

// Steps a teardown look-ahead over the lists of vertices `from` to
// `vertices`-1 of `heads`, as the destructor does, but frees nothing. After
// every step, a walk on a list still ahead must be at one of its cells, and
// a walk on the list being freed, or one freed before, must not have moved
// to another cell: it is never read again.
void expectWalksOnlyAhead(Node *const *heads, std::int32_t vertices, std::int32_t from) {
  LookaheadAccess::Teardown lookahead(heads, vertices);
  std::size_t aheadSeen = 0;
  for (std::int32_t v = from; v < vertices; ++v) {
    for (const Node *cell = heads[v]; cell != nullptr; cell = cell->next) {
      const auto before = LookaheadAccess::walks(lookahead);
      lookahead.step(v);
      const auto after = LookaheadAccess::walks(lookahead);
      for (std::size_t i = 0; i < after.size(); ++i) {
        const auto &[vertex, at] = after[i];
        if (at == nullptr)
          continue;
        if (vertex > v) {
          ++aheadSeen;
          ASSERT_LT(vertex, vertices);
          ASSERT_TRUE(inList(heads[vertex], at)) << "vertex " << vertex;
        } else {
          ASSERT_EQ(vertex, before[i].vertex);
          ASSERT_EQ(at, before[i].at)
              << "a walk on list " << vertex << " moved while " << v << " is freed";
        }
      }
    }
  }
  EXPECT_GT(aheadSeen, 0u) << "the walks never ran ahead";
}

// Lists of 1 to 5 cells for the vertices from `first` on, into `heads`.
std::vector<std::unique_ptr<Node>> fillLists(Node **heads, std::int32_t first, std::int32_t count) {
  std::vector<std::unique_ptr<Node>> cells;
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t c = 0; c <= i % 5; ++c) {
      cells.push_back(std::make_unique<Node>(c));
      cells.back()->next = heads[first + i];
      heads[first + i] = cells.back().get();
    }
  }
  return cells;
}

TEST(TeardownLookahead, WalksOnlyListsAheadOfTheOneBeingFreed) {
  std::vector<Node *> heads(300, nullptr);
  const auto cells = fillLists(heads.data(), 0, 300);
  expectWalksOnlyAhead(heads.data(), 300, 0);
}

// The last lists of the largest graph there can be, INT32_MAX vertices,
// without its 16 GiB of heads: the head array is reserved address space of
// which only the last page is ever touched.
TEST(TeardownLookahead, LastListsOfTheLargestVertexCount) {
  constexpr std::int32_t kVertices = INT32_MAX;
  const std::size_t bytes = sizeof(Node *) * static_cast<std::size_t>(kVertices);
  void *reserved = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED)
    GTEST_SKIP() << "16 GiB of address space could not be reserved";
  Node **heads = static_cast<Node **>(reserved);
  constexpr std::int32_t kLast = 200; // more than a walk's reach
  const auto cells = fillLists(heads, kVertices - kLast, kLast);
  expectWalksOnlyAhead(heads, kVertices, kVertices - kLast);
  munmap(reserved, bytes);
}

// Long lists whose cells interleave in memory, freed while walks run ahead
// over them: a walk that read a freed cell fails under AddressSanitizer and
// memcheck.
TEST(TeardownLookahead, DestroyingLongInterleavedListsReadsNoFreedCell) {
  constexpr std::int32_t kVertices = 200;
  Graph g(kVertices);
  for (std::int32_t round = 0; round < 40; ++round)
    for (std::int32_t v = 0; v < kVertices; ++v)
      g.addAdj(v, (v + round) % kVertices);
  EXPECT_EQ(g.degree(kVertices - 1), 40);
}

} // namespace
