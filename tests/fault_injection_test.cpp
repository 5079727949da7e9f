// Every operation that allocates is all or nothing: with the k-th of its
// allocations failing, for every k it reaches, std::bad_alloc comes out,
// no block is left behind and nothing has changed. Memory the look-ahead
// asks for is optional: when it fails, the same work is done without it.
#include "test_support.hpp"

#include "allocation_faults.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <numeric>
#include <optional>
#include <set>
#include <vector>

namespace {

// Runs `op` with its allocations counted, the k-th failing (none for k = 0);
// returns how many it asked for and whether std::bad_alloc came out.
struct Outcome {
  long allocations;
  bool threw;
};
Outcome runFailing(long k, const std::function<void()> &op) {
  armAllocationFailure(k);
  bool threw = false;
  try {
    op();
  } catch (const std::bad_alloc &) {
    threw = true;
  }
  const long allocations = disarmAllocationFailure();
  return {allocations, threw};
}

// Fails each allocation of `op` in turn, then lets it run; returns how many
// allocations it asked for unhindered. After each failure, std::bad_alloc
// has come out, nothing was allocated after the failed one, no block is
// left and `state` is as before.
long failEachAllocation(const std::function<void()> &op,
                        const std::function<std::string()> &state) {
  const std::string before = state();
  long allocations = 0;
  for (long k = 1;; ++k) {
    const long blocksBefore = liveBlocks();
    const Outcome outcome = runFailing(k, op);
    if (!outcome.threw) {
      EXPECT_EQ(outcome.allocations, k - 1) << "allocation " << k << " was never asked for";
      allocations = outcome.allocations;
      break;
    }
    EXPECT_EQ(outcome.allocations, k) << "nothing is allocated after a failure";
    EXPECT_EQ(liveBlocks(), blocksBefore) << "allocation " << k << " failing leaks";
    EXPECT_EQ(state(), before) << "allocation " << k << " failing changed something";
    if (testing::Test::HasFailure())
      break; // the first failing allocation says enough
  }
  return allocations;
}

const std::int32_t kEdges[] = {0, 1, 1, 2, 3, 3, 4, 0};
const std::int32_t kWithBadPairs[] = {0, 9, 2, 2, -1, 3, 4, 1};
const std::int32_t kOnlyBadPairs[] = {5, 0, 0, -5};

// The cells of the graph of 5 vertices the tests below start from.
const std::vector<CellOp> kFiveVertexCells = {edge(0, 1), adj(2, 4), edge(3, 3)};

// An operation on a graph of 5 vertices that holds cells, and on a labelling
// of it that init() has cleared, so that a search has work to do.
struct Mutation {
  const char *name;
  std::function<void(Graph &, ConnectedComponent &)> run;
};

class FailingMutations : public testing::TestWithParam<Mutation> {
protected:
  Graph g{5};
  std::unique_ptr<ConnectedComponent> cc;
  Graph twin{5}; // the same, never failed
  std::unique_ptr<ConnectedComponent> ccTwin;

  void SetUp() override {
    for (Graph *graph : {&g, &twin})
      addCells(*graph, kFiveVertexCells);
    cc = std::make_unique<ConnectedComponent>(&g, false);
    ccTwin = std::make_unique<ConnectedComponent>(&twin, false);
    cc->init();
    ccTwin->init();
  }
  static std::string state(const Graph &graph, const ConnectedComponent &labels) {
    return graphContents(graph) + componentReport(labels);
  }
};

TEST_P(FailingMutations, LeaveEverythingAsBeforeThenWork) {
  const Mutation &op = GetParam();
  const std::string initial = state(g, *cc);
  const long allocations =
      failEachAllocation([&] { op.run(g, *cc); }, [&] { return state(g, *cc); });
  EXPECT_GT(allocations, 0);
  EXPECT_NE(state(g, *cc), initial) << "unhindered, the operation does its work";
  op.run(twin, *ccTwin);
  EXPECT_EQ(state(g, *cc), state(twin, *ccTwin)) << "the failures left a trace";
}

INSTANTIATE_TEST_SUITE_P(
    AllOrNothing, FailingMutations,
    testing::Values(
        Mutation{"AddEdge", [](Graph &g, ConnectedComponent &) { g.addEdge(1, 4); }},
        Mutation{"AddEdgeSelfLoop", [](Graph &g, ConnectedComponent &) { g.addEdge(2, 2); }},
        Mutation{"AddAdj", [](Graph &g, ConnectedComponent &) { g.addAdj(4, 0); }},
        Mutation{"DfsCC", [](Graph &g, ConnectedComponent &cc) { cc.dfsCC(&g, 0, false); }}),
    CaseName());

// A construction that fails midway leaks nothing; unhindered, it builds
// what `reference`, when given, describes.
struct Construction {
  const char *name;
  std::function<void()> construct;        // constructs and destroys, silently
  std::function<std::string()> describe;  // constructs, describes the result
  std::function<std::string()> reference; // the same thing built another way
};

// What Graph(n) and addEdge for each of the `count` pairs give, their lines
// first.
std::string edgeByEdge(std::int32_t n, std::int32_t count, const std::int32_t *pairs) {
  return outputOf([&] {
    Graph g(n);
    addEdgesOneByOne(g, count, pairs);
    std::cout << graphContents(g);
  });
}

Construction fromEdgeList(const char *name, std::int32_t n, std::int32_t count,
                          const std::int32_t *pairs) {
  return {name, [=] { Graph g(n, count, pairs); },
          [=] {
            return outputOf([&] {
              const Graph g(n, count, pairs);
              std::cout << graphContents(g);
            });
          },
          [=] { return edgeByEdge(n, count, pairs); }};
}

class FailingConstructions : public testing::TestWithParam<Construction> {};

TEST_P(FailingConstructions, LeakNothingThenBuildTheSame) {
  const Construction &c = GetParam();
  // Lines for bad pairs go nowhere, so that writing them allocates nothing.
  std::streambuf *const saved = std::cout.rdbuf(nullptr);
  const long allocations = failEachAllocation(c.construct, [] { return std::string(); });
  std::cout.rdbuf(saved);
  EXPECT_GT(allocations, 0);
  if (c.reference) {
    EXPECT_EQ(c.describe(), c.reference());
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllOrNothing, FailingConstructions,
    testing::Values(Construction{"Graph", [] { Graph g(7); }, nullptr, nullptr},
                    fromEdgeList("GraphFromEdgeList", 5, 4, kEdges),
                    fromEdgeList("GraphFromEdgeListWithBadPairs", 5, 4, kWithBadPairs),
                    fromEdgeList("GraphFromOnlyBadPairs", 5, 2, kOnlyBadPairs)),
    CaseName());

// A list handed over whole is kept through a failure before the cells (the heads, the
// counts, the placed ids) and freed by then after it; the graph leaks nothing either way,
// and once nothing fails it is the graph the same pairs build in place.
TEST(EdgeListConstructor, HandedListIsKeptUntilTheCellsAreMade) {
  const std::vector<std::int32_t> pairs(std::begin(kEdges), std::end(kEdges));
  const long allocationsBeforeTheCells = 3;
  for (long k = 1;; ++k) {
    std::vector<std::int32_t> handed = pairs;
    std::optional<Graph> graph;
    const long blocksBefore = liveBlocks();
    const Outcome outcome = runFailing(k, [&] { graph.emplace(5, std::move(handed)); });
    if (!outcome.threw) {
      EXPECT_EQ(graphContents(*graph), graphContents(Graph(5, 4, kEdges)));
      EXPECT_TRUE(handed.empty());
      break;
    }
    const long listFreed = handed.empty() ? 1 : 0;
    ASSERT_EQ(liveBlocks(), blocksBefore - listFreed) << "allocation " << k << " failing leaks";
    if (k <= allocationsBeforeTheCells)
      ASSERT_EQ(handed, pairs) << "allocation " << k << " failing lost the list";
    else
      ASSERT_TRUE(handed.empty()) << "allocation " << k << " failing kept the list";
  }
}

// Without edges the edge-list constructor asks for what Graph(n) asks for,
// the head array alone: nothing temporary.
TEST(EdgeListConstructor, WithoutEdgesAllocatesOnlyTheHeads) {
  EXPECT_EQ(runFailing(0, [] { Graph g(1000, 0, kEdges); }).allocations, 1);
  EXPECT_EQ(runFailing(0, [] { Graph g(1000, 0, nullptr); }).allocations, 1);
}

// The edges of 999 cycles of 1 to 9 vertices in turn (a self-loop, a
// double edge, then rings) over kCycleVertices vertices.
constexpr std::int32_t kCycleVertices = 4995;
std::vector<std::int32_t> cycleEdges() {
  std::vector<std::int32_t> pairs;
  for (std::int32_t first = 0, length = 1; first + length <= kCycleVertices;
       first += length, length = length % 9 + 1)
    for (std::int32_t i = 0; i < length; ++i)
      pairs.insert(pairs.end(), {first + i, first + (i + 1) % length});
  return pairs;
}

// Vertex v's component among the cycles.
std::vector<std::int32_t> cycleLabels() {
  std::vector<std::int32_t> labels;
  for (std::int32_t c = 0; c < 999; ++c)
    labels.insert(labels.end(), static_cast<std::size_t>(c % 9 + 1), c);
  return labels;
}

// The graphs labelled below, each built before the tests run, on a heap no
// test has used, so that where their cells lie is what their building
// makes it; with the labels each vertex must get.
struct Labelling {
  const char *name;
  Graph *graph;
  std::vector<std::int32_t> (*labels)();
  long copyAllocations; // the copy's arrays and blocks; -1 for more than a block a walk
};

// A few cells side by side on the heap.
std::unique_ptr<Graph> fiveVertices() {
  auto g = std::make_unique<Graph>(5);
  addCells(*g, kFiveVertexCells);
  return g;
}

// The cycles, their edges added in a shuffled order: every list lies
// scattered.
std::unique_ptr<Graph> scatteredCycles() {
  const std::vector<std::int32_t> pairs = cycleEdges();
  auto g = std::make_unique<Graph>(kCycleVertices);
  addEdgesShuffled(*g, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), 5);
  return g;
}

// Built from their edge list, every list in order beside its neighbours'.
std::unique_ptr<Graph> placedCycles() {
  const std::vector<std::int32_t> pairs = cycleEdges();
  return std::make_unique<Graph>(kCycleVertices, static_cast<std::int32_t>(pairs.size() / 2),
                                 pairs.data());
}

// 5,000 pairs of vertices 5,000 ids apart, from their edge list: the lists
// lie in order, but each names a list that lies far from it.
std::unique_ptr<Graph> farPairs() {
  std::vector<std::int32_t> pairs;
  for (std::int32_t v = 0; v < 5000; ++v)
    pairs.insert(pairs.end(), {v, v + 5000});
  return std::make_unique<Graph>(10000, 5000, pairs.data());
}

const std::unique_ptr<Graph> kGraphs[] = {fiveVertices(), std::make_unique<Graph>(300),
                                          scatteredCycles(), placedCycles(), farPairs()};

const Labelling kLabellings[] = {
    {"FiveVertices", kGraphs[0].get(),
     [] {
       return std::vector<std::int32_t>{0, 0, 1, 2, 1};
     },
     0},
    {"NoCells", kGraphs[1].get(),
     [] {
       std::vector<std::int32_t> labels(300);
       std::iota(labels.begin(), labels.end(), 0);
       return labels;
     },
     0},
    {"ScatteredCycles", kGraphs[2].get(), cycleLabels, -1},
    {"PlacedCycles", kGraphs[3].get(), cycleLabels, 0},
    // Lists of one cell each: the first ids, and where the rests lie, alone.
    {"FarPairs", kGraphs[4].get(),
     [] {
       std::vector<std::int32_t> labels(10000);
       for (std::int32_t v = 0; v < 10000; ++v)
         labels[static_cast<std::size_t>(v)] = v % 5000;
       return labels;
     },
     2},
};

class FailingLabellings : public testing::TestWithParam<Labelling> {
protected:
  Graph *const g = GetParam().graph;
  const std::vector<std::int32_t> expected = GetParam().labels();

  // Labels g with the k-th allocation failing; `labels` are the numbers it gave when the
  // labelling came through, none otherwise, and `leaked` the blocks left once it is gone.
  Outcome label(long k, Graph::Lookahead lookahead, std::vector<std::int32_t> &labels,
                long &leaked) {
    labels = std::vector<std::int32_t>();
    const long blocksBefore = liveBlocks();
    std::optional<ConnectedComponent> cc;
    const Outcome outcome = runFailing(k, [&] { cc.emplace(g, false, lookahead); });
    if (cc)
      labels = labelsOf(*cc, g->vertexCount());
    cc.reset();
    leaked = liveBlocks() - blocksBefore - (labels.empty() ? 0 : 1);
    return outcome;
  }
  Outcome label(long k, Graph::Lookahead lookahead, std::vector<std::int32_t> &labels) {
    long leaked = 0;
    return label(k, lookahead, labels, leaked);
  }

  // Labels g with the heap kept from growing more than `limit` bytes; whether it came
  // through, and the numbers it gave if so.
  bool labelWithin(std::size_t limit, Graph::Lookahead lookahead,
                   std::vector<std::int32_t> &labels) {
    std::unique_ptr<ConnectedComponent> cc;
    limitHeapGrowth(limit);
    try {
      cc = std::make_unique<ConnectedComponent>(g, false, lookahead);
    } catch (const std::bad_alloc &) {
    }
    unlimitHeapGrowth();
    labels = cc ? labelsOf(*cc, g->vertexCount()) : std::vector<std::int32_t>();
    return cc != nullptr;
  }
};

// Each allocation of the labelling fails in turn. Its arrays and stack are
// needed: std::bad_alloc comes out, and nothing is left. The copy is not:
// the labelling goes on over the graph's own lists, with the same labels.
TEST_P(FailingLabellings, WorkWithoutTheCopyWhenItCannotBeHad) {
  std::vector<std::int32_t> labels;
  const long unhindered = label(0, Graph::Lookahead::on, labels).allocations;
  EXPECT_TRUE(sameLabels(expected, labels));
  long survived = 0;
  for (long k = 1; k <= unhindered; ++k) {
    long leaked = 0;
    const Outcome outcome = label(k, Graph::Lookahead::on, labels, leaked);
    ASSERT_EQ(leaked, 0) << "allocation " << k << " failing leaks";
    if (outcome.threw) {
      ASSERT_TRUE(labels.empty()) << "allocation " << k << " failing";
    } else {
      ASSERT_TRUE(sameLabels(expected, labels)) << "allocation " << k << " failing";
      ++survived;
    }
  }
  // The flags, the numbers and the stack are needed, and asked for first; the copy's arrays
  // and each of its blocks are not.
  EXPECT_EQ(survived, unhindered - 3);
  for (long k = 1; k <= 3; ++k)
    EXPECT_TRUE(label(k, Graph::Lookahead::on, labels).threw) << "allocation " << k;
}

// Under every limit on the heap's growth at which the labelling comes through without
// look-ahead, it comes through with it, with the same labels: what the labelling needs is had
// before the copy is asked for, and the copy gives way where it would pass the limit.
TEST_P(FailingLabellings, NeedNoMoreMemoryWithLookaheadThanWithout) {
  std::vector<std::int32_t> labels;
  limitHeapGrowth(SIZE_MAX / 2);
  label(0, Graph::Lookahead::on, labels);
  const std::size_t peak = unlimitHeapGrowth();
  const std::size_t step = peak / 256 + 1;
  long copyGaveWay = 0; // limits at which the copy could not be had and the labelling did without
  for (std::size_t limit = 0; limit <= peak + step; limit += step) {
    std::vector<std::int32_t> without;
    if (!labelWithin(limit, Graph::Lookahead::off, without))
      continue;
    ASSERT_TRUE(labelWithin(limit, Graph::Lookahead::on, labels)) << "limit " << limit;
    ASSERT_TRUE(sameLabels(expected, labels)) << "limit " << limit;
    copyGaveWay += limit < peak;
  }
  if (GetParam().copyAllocations != 0) {
    EXPECT_GT(copyGaveWay, 0) << "no limit came between the labelling's needs and the copy's";
  }
}

// Which way ran shows in what it asked for: the flags, the numbers and the
// stack alone over the graph's own lists; with the copy, its arrays and
// blocks too. Lists scattered over the heap, or naming lists that lie far,
// are copied; lists in order beside their neighbours', or none, are not.
TEST_P(FailingLabellings, CopyTheListsOnlyWithLookahead) {
  std::vector<std::int32_t> labels;
  const long plain = label(0, Graph::Lookahead::off, labels).allocations;
  EXPECT_TRUE(sameLabels(expected, labels));
  const long copying = label(0, Graph::Lookahead::on, labels).allocations;
  EXPECT_TRUE(sameLabels(expected, labels));
  EXPECT_EQ(plain, 3);
  // The copy's walks each fill a chain of blocks of their own.
  if (GetParam().copyAllocations >= 0)
    EXPECT_EQ(copying, plain + GetParam().copyAllocations);
  else
    EXPECT_GT(copying, plain + 2 + long{connected_components_detail::kListsAtOnce});
}

INSTANTIATE_TEST_SUITE_P(Lookahead, FailingLabellings, testing::ValuesIn(kLabellings), CaseName());

// The lists' cells, vertex 0 first, each list from its head.
std::vector<const void *> cellsInWalkOrder(const Graph &g) {
  std::vector<const void *> cells;
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    for (const Node *cell = g.getAdjVertices(v); cell != nullptr; cell = cell->next)
      cells.push_back(cell);
  return cells;
}

// Every way of freeing the cells frees them in the order the lists are
// walked, allocating nothing; the destructor then frees the head array, and
// the unique_ptr the graph itself. Where look-ahead finds the lists
// scattered beyond their second cells, each cell goes holding a hint in
// place of its id: 0, or where a cell freed soon after it lies, the same
// number of frees later for every hint. Otherwise each cell goes holding its
// own id.
struct Teardown {
  const char *name;
  std::unique_ptr<Graph> (*make)();
  void (*destroy)(std::unique_ptr<Graph> &);
  long freedAfterCells;
  bool hinted;
  // Not hinted only where the allocator placed the cells in order, one after
  // another, as glibc's does (all but 1 in 64 within 4 KiB of the next);
  // memcheck's, which pads and recycles blocks in its own order, need not.
  bool onlyWhereInOrder;
};

std::unique_ptr<Graph> scatteredStars() {
  auto g = std::make_unique<Graph>(8192);
  addScatteredStars(*g);
  return g;
}

// The same over enough vertices that each of the teardown's walks takes several chunks of
// lists in turn, and starts each one afresh.
std::unique_ptr<Graph> scatteredStarsOfManyChunks() {
  auto g = std::make_unique<Graph>(40000);
  addScatteredStars(*g);
  return g;
}

// How many frees after each hinted cell the cell its hint names is freed, for
// cells freed in the order of `cells` holding `leadingInts`.
std::set<long> hintDistances(const std::vector<const void *> &cells,
                             const std::vector<std::int32_t> &leadingInts, long &hints) {
  std::map<std::uintptr_t, long> freedAt;
  for (std::size_t i = 0; i < cells.size(); ++i)
    freedAt[reinterpret_cast<std::uintptr_t>(cells[i])] = static_cast<long>(i);
  std::set<long> distances;
  hints = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (leadingInts[i] == 0)
      continue;
    ++hints;
    const std::uintptr_t named =
        reinterpret_cast<std::uintptr_t>(cells[i]) +
        static_cast<std::uintptr_t>(std::intptr_t{leadingInts[i]}) * alignof(Node);
    const auto found = freedAt.find(named);
    if (found == freedAt.end())
      distances.insert(0); // names no cell
    else
      distances.insert(found->second - static_cast<long>(i));
  }
  return distances;
}

// The share of cells lying more than 4 KiB from the one walked after them.
double shareLyingFar(const std::vector<const void *> &cells) {
  std::size_t far = 0;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const auto a = reinterpret_cast<std::uintptr_t>(cells[i - 1]);
    const auto b = reinterpret_cast<std::uintptr_t>(cells[i]);
    far += (a < b ? b - a : a - b) > 4096;
  }
  return cells.empty() ? 0 : static_cast<double>(far) / static_cast<double>(cells.size());
}

class Teardowns : public testing::TestWithParam<Teardown> {};

TEST_P(Teardowns, FreeEveryListFromItsHeadVertexZeroFirst) {
  const Teardown &c = GetParam();
  std::unique_ptr<Graph> g = c.make();
  const std::vector<const void *> expected = cellsInWalkOrder(*g);
  if (c.onlyWhereInOrder && shareLyingFar(expected) > 1.0 / 64)
    GTEST_SKIP() << "this allocator did not place the cells one after another";
  std::vector<std::int32_t> ids;
  ids.reserve(expected.size());
  for (const void *cell : expected)
    ids.push_back(static_cast<const Node *>(cell)->id);
  std::vector<const void *> freed(expected.size() + 3);
  std::vector<std::int32_t> leadingInts(freed.size());
  recordFrees(freed.data(), leadingInts.data(), static_cast<long>(freed.size()));
  const Outcome outcome = runFailing(0, [&] { c.destroy(g); });
  const long count = stopRecordingFrees();
  EXPECT_EQ(outcome.allocations, 0);
  ASSERT_EQ(count, static_cast<long>(expected.size()) + c.freedAfterCells);
  freed.resize(expected.size());
  leadingInts.resize(expected.size());
  EXPECT_EQ(freed, expected);
  if (!c.hinted) {
    EXPECT_EQ(leadingInts, ids);
    return;
  }
  long hints = 0;
  const std::set<long> distances = hintDistances(freed, leadingInts, hints);
  ASSERT_EQ(distances.size(), 1u) << "every hint names the cell freed as many frees later";
  EXPECT_GT(*distances.begin(), 1);
  EXPECT_GT(hints, static_cast<long>(expected.size()) * 9 / 10) << "nearly every cell is hinted";
}

const auto destroy = [](std::unique_ptr<Graph> &g) { g.reset(); };
const auto clearWithLookahead = [](std::unique_ptr<Graph> &g) { g->clear(); };
const auto clearAlone = [](std::unique_ptr<Graph> &g) { g->clear(Graph::Lookahead::off); };

INSTANTIATE_TEST_SUITE_P(
    Lookahead, Teardowns,
    testing::Values(
        Teardown{"DestructorOnScatteredStars", scatteredStars, destroy, 2, true, false},
        Teardown{"ClearOnScatteredStars", scatteredStars, clearWithLookahead, 0, true, false},
        Teardown{"DestructorOnScatteredStarsOfManyChunks", scatteredStarsOfManyChunks, destroy, 2,
                 true, false},
        // Lists of two cells: read ahead from the heads, with no hints.
        Teardown{"ClearOnScatteredCycles", scatteredCycles, clearWithLookahead, 0, false, false},
        Teardown{"ClearWithoutLookaheadOnScatteredStars", scatteredStars, clearAlone, 0, false,
                 false},
        Teardown{"DestructorOnPlacedCycles", placedCycles, destroy, 2, false, true},
        // Its labelling copies the lists, for the lists they name lie far; their
        // own cells lie in order.
        Teardown{"ClearOnFarPairs", farPairs, clearWithLookahead, 0, false, true},
        Teardown{"ClearWithoutLookaheadOnPlacedCycles", placedCycles, clearAlone, 0, false, false}),
    CaseName());

// The edge-list constructor allocates the cells list by list, vertex 0
// first, each list head first: walking the lists from their heads meets
// the cells in the order they were allocated.
TEST(EdgeListConstructor, AllocatesCellsInTheOrderTheListsAreWalked) {
  const std::int32_t pairs[] = {3, 1, 0, 2, 4, 4, 1, 0, 2, 3, 0, 4, 1, 2};
  constexpr long kCapacity = 64;
  const void *blocks[kCapacity];
  recordAllocations(blocks, kCapacity);
  const Graph g(5, 7, pairs);
  const long allocated = stopRecordingAllocations();
  ASSERT_LE(allocated, kCapacity);
  const std::vector<const void *> walked = cellsInWalkOrder(g);
  ASSERT_EQ(walked.size(), 14u);
  std::vector<const void *> cellsInAllocationOrder;
  for (long i = 0; i < allocated; ++i)
    if (std::find(walked.begin(), walked.end(), blocks[i]) != walked.end())
      cellsInAllocationOrder.push_back(blocks[i]);
  EXPECT_EQ(cellsInAllocationOrder, walked);
}

} // namespace
