// Every operation that allocates is all or nothing: with the k-th of its
// allocations failing, for every k it reaches, std::bad_alloc comes out,
// no block is left behind and the graph is exactly as before.
#include "test_support.hpp"

#include "allocation_faults.hpp"

#include <functional>
#include <new>

namespace {

// Runs `op` with its allocations counted, the failAt-th failing; returns
// how many it asked for and whether std::bad_alloc came out.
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

// What an operation may change: its cells, its count and, for a labelling
// constructed over it, nothing.
struct Snapshot {
  std::string report;
  std::int32_t edges;
  std::int32_t vertices;
  bool operator==(const Snapshot &o) const {
    return report == o.report && edges == o.edges && vertices == o.vertices;
  }
};
void PrintTo(const Snapshot &s, std::ostream *out) {
  *out << s.vertices << " vertices, " << s.edges << " edges:" << s.report;
}
Snapshot snapshot(const Graph &g) {
  return {adjacencyReport(g), g.edgeCount(), g.vertexCount()};
}

const std::int32_t kEdges[] = {0, 1, 1, 2, 3, 3, 4, 0};

struct Operation {
  const char *name;
  std::function<void(Graph &)> run;
  long allocations; // what it asks for when nothing fails
};
void PrintTo(const Operation &c, std::ostream *out) {
  *out << c.name;
}

class FailingAllocations : public testing::TestWithParam<Operation> {
protected:
  // A graph holding cells already, built the same way each time.
  static void fill(Graph &g) { addCells(g, {edge(0, 1), adj(2, 4), edge(3, 3)}); }
};

TEST_P(FailingAllocations, LeaveEverythingAsBeforeAndTheObjectsUsable) {
  const Operation &op = GetParam();
  Graph g(5);
  fill(g);
  const Snapshot before = snapshot(g);
  for (long k = 1; k <= op.allocations; ++k) {
    const long blocksBefore = liveBlocks();
    const Outcome outcome = runFailing(k, [&] { op.run(g); });
    EXPECT_TRUE(outcome.threw) << "allocation " << k;
    EXPECT_EQ(outcome.allocations, k) << "nothing is allocated after a failure";
    EXPECT_EQ(liveBlocks(), blocksBefore) << "allocation " << k << " failing leaks";
    EXPECT_EQ(snapshot(g), before) << "allocation " << k << " failing changed the graph";
  }
  // Unhindered, it asks for exactly those allocations and gives the same
  // graph as on one that never saw a failure.
  const Outcome outcome = runFailing(0, [&] { op.run(g); });
  EXPECT_FALSE(outcome.threw);
  EXPECT_EQ(outcome.allocations, op.allocations);
  Graph twin(5);
  fill(twin);
  op.run(twin);
  EXPECT_EQ(snapshot(g), snapshot(twin));
  ConnectedComponent cc(&g, false);
  ConnectedComponent ccTwin(&twin, false);
  EXPECT_EQ(componentReport(cc), componentReport(ccTwin));
}

INSTANTIATE_TEST_SUITE_P(
    AllOrNothing, FailingAllocations,
    testing::Values(Operation{"AddEdge", [](Graph &g) { g.addEdge(1, 4); }, 2},
                    Operation{"AddEdgeSelfLoop", [](Graph &g) { g.addEdge(2, 2); }, 2},
                    Operation{"AddAdj", [](Graph &g) { g.addAdj(4, 0); }, 1},
                    Operation{"Graph", [](Graph &) { Graph other(7); }, 1},
                    Operation{"GraphFromEdgeList", [](Graph &) { Graph other(5, 4, kEdges); },
                              1 + 2 * 4},
                    Operation{"ConnectedComponent",
                              [](Graph &g) {
                                ConnectedComponent cc(&g, false);
                                EXPECT_EQ(cc.getComponentCount(), 3);
                              },
                              3}),
    CaseName());

} // namespace
