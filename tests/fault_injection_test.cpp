// Every operation that allocates is all or nothing: with the k-th of its
// allocations failing, for every k it reaches, std::bad_alloc comes out,
// no block is left behind and nothing has changed.
#include "test_support.hpp"

#include "allocation_faults.hpp"

#include <algorithm>
#include <functional>
#include <new>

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
void PrintTo(const Mutation &c, std::ostream *out) {
  *out << c.name;
}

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
void PrintTo(const Construction &c, std::ostream *out) {
  *out << c.name;
}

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

void labelFiveVertices(const std::function<void(const ConnectedComponent &)> &use) {
  Graph g(5);
  addCells(g, kFiveVertexCells);
  const ConnectedComponent cc(&g, false);
  use(cc);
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

// Those cycles with their edges added in a shuffled order: every list lies
// scattered in memory.
std::unique_ptr<Graph> makeScatteredCycles() {
  const std::vector<std::int32_t> pairs = cycleEdges();
  auto g = std::make_unique<Graph>(kCycleVertices);
  addEdgesShuffled(*g, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), 5);
  return g;
}

// Built before the tests run, so that no allocation of its own is counted.
const std::unique_ptr<Graph> scatteredCycles = makeScatteredCycles();

// 5,000 pairs of vertices 5,000 ids apart, from the edge list: the lists lie
// in order, but every neighbour lies far from its vertex, so that labelling
// copies the lists, list after list. Vertex v is in component v % 5000.
constexpr std::int32_t kFarPairs = 5000;
std::unique_ptr<Graph> makeFarPairs() {
  std::vector<std::int32_t> pairs;
  for (std::int32_t v = 0; v < kFarPairs; ++v)
    pairs.insert(pairs.end(), {v, v + kFarPairs});
  return std::make_unique<Graph>(2 * kFarPairs, kFarPairs, pairs.data());
}
const std::unique_ptr<Graph> farPairs = makeFarPairs();

// Labelling `g`, which exists before any allocation is failed; unhindered,
// it gives `count` components and the labels `expected` lists by vertex.
Construction labelling(const char *name, const std::unique_ptr<Graph> &g, std::int32_t count,
                       std::vector<std::int32_t> (*expected)()) {
  return {name, [&g] { const ConnectedComponent cc(g.get(), false); },
          [&g] {
            const ConnectedComponent cc(g.get(), false);
            return componentReport(cc);
          },
          [count, expected] {
            std::string report = std::to_string(count) +
                                 " Components ( vertex id:component id)\n"
                                 "--------------------------------------------\n";
            const std::vector<std::int32_t> labels = expected();
            for (std::size_t v = 0; v < labels.size(); ++v)
              report += "(" + std::to_string(v) + " : " + std::to_string(labels[v]) + ")\n";
            return report;
          }};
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
                    fromEdgeList("GraphFromOnlyBadPairs", 5, 2, kOnlyBadPairs),
                    Construction{
                        "ConnectedComponent", [] { labelFiveVertices([](const auto &) {}); },
                        [] {
                          std::string report;
                          labelFiveVertices([&](const auto &cc) { report = componentReport(cc); });
                          return report;
                        },
                        [] {
                          return std::string("3 Components ( vertex id:component id)\n"
                                             "--------------------------------------------\n"
                                             "(0 : 0)\n(1 : 0)\n(2 : 1)\n(3 : 2)\n(4 : 1)\n");
                        }},
                    labelling("ConnectedComponentOfScatteredLists", scatteredCycles, 999,
                              [] {
                                std::vector<std::int32_t> labels;
                                for (std::int32_t c = 0; c < 999; ++c)
                                  labels.insert(labels.end(), c % 9 + 1, c);
                                return labels;
                              }),
                    labelling("ConnectedComponentOfFarNeighbours", farPairs, kFarPairs,
                              [] {
                                std::vector<std::int32_t> labels(2 * std::size_t{kFarPairs});
                                for (std::int32_t v = 0; v < 2 * kFarPairs; ++v)
                                  labels[v] = v % kFarPairs;
                                return labels;
                              })),
    CaseName());

// Without edges the edge-list constructor asks for what Graph(n) asks for,
// the head array alone: nothing temporary.
TEST(EdgeListConstructor, WithoutEdgesAllocatesOnlyTheHeads) {
  EXPECT_EQ(runFailing(0, [] { Graph g(1000, 0, kEdges); }).allocations, 1);
  EXPECT_EQ(runFailing(0, [] { Graph g(1000, 0, nullptr); }).allocations, 1);
}

// Labelling copies the lists first only where the search would miss the
// cache at each cell: where the cells lie scattered, or the neighbours far
// from their vertex. The same cycles, placed in order with their
// neighbours near, are labelled with its 3 arrays alone.
TEST(ConnectedComponentAllocations, CopyOnlyWhereTheSearchWouldMiss) {
  const std::vector<std::int32_t> pairs = cycleEdges();
  Graph inOrder(kCycleVertices, static_cast<std::int32_t>(pairs.size() / 2), pairs.data());
  const auto label = [](Graph &g) { return [&g] { const ConnectedComponent cc(&g, false); }; };
  EXPECT_EQ(runFailing(0, label(inOrder)).allocations, 3);
  EXPECT_GT(runFailing(0, label(*scatteredCycles)).allocations, 3);
  EXPECT_GT(runFailing(0, label(*farPairs)).allocations, 3);
}

// The destructor never throws: where long lists lie scattered it first
// records every cell, and when that record cannot be had it frees with its
// walks alone. Either way every block goes.
TEST(GraphDestructor, FreesEverythingWhicheverAllocationFails) {
  long recordAllocations = 0;
  for (long k = 1;; ++k) {
    const long blocksBefore = liveBlocks();
    auto g = std::make_unique<Graph>(8192);
    addScatteredStars(*g);
    const Outcome outcome = runFailing(k, [&g] { g.reset(); });
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(liveBlocks(), blocksBefore) << "allocation " << k << " failing leaks";
    if (outcome.allocations < k) {
      recordAllocations = outcome.allocations;
      break;
    }
  }
  EXPECT_GT(recordAllocations, 0) << "the record was not taken";
}

// Lists that lie in order, or short scattered ones, are freed with the walks
// alone, which allocate nothing.
TEST(GraphDestructor, AllocatesNothingWhereItsWalksAreEnough) {
  const std::vector<std::int32_t> pairs = cycleEdges();
  auto placed = std::make_unique<Graph>(kCycleVertices, static_cast<std::int32_t>(pairs.size() / 2),
                                        pairs.data());
  std::unique_ptr<Graph> shortScattered = makeScatteredCycles();
  EXPECT_EQ(runFailing(0, [&placed] { placed.reset(); }).allocations, 0);
  EXPECT_EQ(runFailing(0, [&shortScattered] { shortScattered.reset(); }).allocations, 0);
}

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
  std::vector<const void *> walked;
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    for (const Node *cell = g.getAdjVertices(v); cell != nullptr; cell = cell->next)
      walked.push_back(cell);
  ASSERT_EQ(walked.size(), 14u);
  std::vector<const void *> cellsInAllocationOrder;
  for (long i = 0; i < allocated; ++i)
    if (std::find(walked.begin(), walked.end(), blocks[i]) != walked.end())
      cellsInAllocationOrder.push_back(blocks[i]);
  EXPECT_EQ(cellsInAllocationOrder, walked);
}

} // namespace
