/*
 * Checks how ConnectedComponent numbers the vertices of a Graph, what it writes while tracing or
 * refusing a call, and whether its search copes with very long and very wide graphs. The
 * constructor labels the whole graph; getComponentId, isConnectedComponent, getComponentCount and
 * componentReport then read the result, while init and a direct dfsCC change it. Most checks are
 * tables of cases: a row gives a vertex count, the cells to add and the expected labels or lines,
 * and one parameterised body runs it. Written text is compared exactly, so the wording and order
 * of the lines are part of what is tested.
 */
#include "test_support.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace {

// A graph and the labelling expected of it. Components are numbered from 0 in the order of their
// roots, a root being the lowest vertex not yet labelled when the constructor gets to it.
struct Labelling {
  const char *name;
  std::int32_t n;
  std::vector<CellOp> ops;
  // Indexed by vertex id, so it needs exactly n entries: {0, 1, 0, 2} puts vertices 0 and 2 in
  // component 0, vertex 1 in 1 and vertex 3 in 2.
  std::vector<std::int32_t> compIds;
  std::int32_t count;
};

class Labellings : public testing::TestWithParam<Labelling> {};

// Labels the graph once, then compares the labels, the count, the printed report and the pairwise
// answers with the row, and last the graph's cells with their state before the labelling.
TEST_P(Labellings, NumberEachVertexByItsSearch) {
  const Labelling &c = GetParam();
  Graph g(c.n);
  addCells(g, c.ops);
  const std::string cellsBefore = adjacencyReport(g);
  // Declared outside the lambda so that the labelling built while output is captured outlives it
  // and can be queried below.
  std::unique_ptr<ConnectedComponent> labelled;
  EXPECT_EQ(outputOf([&] { labelled = std::make_unique<ConnectedComponent>(&g, false); }), "")
      << "labelling without tracing writes nothing";
  const ConnectedComponent &cc = *labelled;
  // A wrong labelling ends the test here, as the checks below would only repeat the same failure
  // in other forms.
  ASSERT_TRUE(sameLabels(c.compIds, labelsOf(cc, c.n)));
  EXPECT_EQ(cc.getComponentCount(), c.count);
  const std::string report = componentReport(cc);
  EXPECT_TRUE(sameText("report", reportOf(c.count, c.compIds), report));
  EXPECT_EQ(componentReport(cc), report) << "a second report is the same";
  // Goes through the ordered pairs, v equal to w included: two vertices are connected exactly when
  // their expected numbers match, whichever is named first. With one-way cells this still compares
  // numbers, not whether a path leads from v to w.
  for (std::int32_t v = 0; v < c.n; ++v) {
    for (std::int32_t w = 0; w < c.n; ++w)
      ASSERT_EQ(cc.isConnectedComponent(v, w, false),
                c.compIds[static_cast<std::size_t>(v)] == c.compIds[static_cast<std::size_t>(w)])
          << v << " and " << w;
  }
  EXPECT_EQ(adjacencyReport(g), cellsBefore) << "labelling leaves the graph alone";
}

// The rows with one-way cells fix the direction of the search. With only 1 -> 0, vertex 0 reaches
// nothing and takes 0, then vertex 1 becomes a root and takes 1, though its cell names 0. In
// ReachedEarlierKeepsItsNumber, vertex 2 is labelled 0 from vertex 0, and the later search from 1
// must not renumber it.
INSTANTIATE_TEST_SUITE_P(
    ConnectedComponent, Labellings,
    testing::Values(
        Labelling{"TenEmpty", 10, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10},
        Labelling{"NoVertices", 0, {}, {}, 0},
        Labelling{"TwoWayCellsJoin", 4, {adj(0, 2), adj(2, 0)}, {0, 1, 0, 2}, 3},
        Labelling{"OneWayCellBackIsNotFollowed", 2, {adj(1, 0)}, {0, 1}, 2},
        Labelling{"OneWayCellForwardIsFollowed", 2, {adj(0, 1)}, {0, 0}, 1},
        Labelling{"ReachedEarlierKeepsItsNumber", 3, {adj(0, 2), adj(1, 2)}, {0, 1, 0}, 2},
        Labelling{"SelfLoopsAndRepeats", 3, {edge(1, 1), edge(0, 2), edge(0, 2)}, {0, 1, 0}, 2},
        Labelling{
            "DeepThroughOneWayChain", 5, {adj(0, 3), adj(3, 1), adj(1, 4)}, {0, 0, 1, 0, 0}, 2},
        Labelling{"TwoPathsAndIsolated",
                  7,
                  {edge(0, 4), edge(4, 2), edge(5, 1), edge(1, 6)},
                  {0, 1, 0, 2, 0, 1, 1},
                  3}),
    CaseName());

// The trace of a labelling: one line per component, naming its root, in
// root order.
struct Traced {
  const char *name;
  std::int32_t n;
  std::vector<CellOp> ops;
  // The lowest vertex of each component here, in increasing order; vertices reached from a root
  // get no line of their own.
  std::vector<std::int32_t> roots;
};

class Traces : public testing::TestWithParam<Traced> {};

TEST_P(Traces, OneLinePerComponentNamingItsRoot) {
  const Traced &c = GetParam();
  Graph g(c.n);
  addCells(g, c.ops);
  std::string expected;
  for (std::int32_t root : c.roots)
    expected += "dfs(): checking components for vid = " + std::to_string(root) + "\n";
  // Labelling happens in the constructor, so building the object is enough to produce the whole
  // trace.
  EXPECT_EQ(outputOf([&] { ConnectedComponent cc(&g, true); }), expected);
}

// In ThreeComponents the search from 0 takes 3 and then 1, so the next root is 2, which takes 5,
// and 4 is left as a root alone.
INSTANTIATE_TEST_SUITE_P(
    ConnectedComponent, Traces,
    testing::Values(Traced{"ThreeComponents", 6, {edge(0, 3), edge(3, 1), edge(2, 5)}, {0, 2, 4}},
                    Traced{"EdgelessGraphEveryVertexARoot", 10, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                    Traced{"OneComponentOneLine", 4, {edge(3, 2), edge(2, 1), edge(1, 0)}, {0}}),
    CaseName());

// The inner expectations check the answers and the outer ones the text, so tracing may add its
// line but must not alter the result.
TEST(Trace, TracedQueriesWriteOneLineAndStillAnswer) {
  Graph g(3);
  g.addEdge(0, 2);
  ConnectedComponent cc(&g, false);
  EXPECT_EQ(outputOf([&] { EXPECT_EQ(cc.getComponentId(2, true), 0); }),
            "getComponentId(): checking component of vid = 2\n");
  EXPECT_EQ(outputOf([&] { EXPECT_TRUE(cc.isConnectedComponent(0, 2, true)); }),
            "isConnectedComponent(): checking vertices 0 and 2\n");
}

// Operations of the labelling given a bad vertex id or graph, on a labelled
// graph of `n` vertices holding `cells`: the exact lines, in order, a
// neutral result, no change.
struct BadCall {
  const char *name;
  std::int32_t n;
  std::vector<CellOp> cells;
  // Makes the bad call and checks its return value itself, if it has one. It is given the graph
  // too because dfsCC takes one as an argument; the other calls ignore it.
  std::function<void(ConnectedComponent &, Graph &)> call;
  std::string lines;
};

// On 5 vertices this gives component 0 to {0, 3}, 1 to {1, 4} and 2 to {2}. Valid ids are 0 to 4,
// which is the range the expected lines quote.
const std::vector<CellOp> kFiveCells = {edge(0, 3), edge(4, 1)};

class BadLabellingCalls : public testing::TestWithParam<BadCall> {};

// The report holds the count and the number of each vertex, so comparing it before and after shows
// a label or count changed by a refused call.
TEST_P(BadLabellingCalls, WriteTheirLinesAndChangeNothing) {
  Graph g(GetParam().n);
  addCells(g, GetParam().cells);
  ConnectedComponent cc(&g, false);
  const std::string before = componentReport(cc);
  EXPECT_EQ(outputOf([&] { GetParam().call(cc, g); }), GetParam().lines);
  EXPECT_EQ(componentReport(cc), before);
}

// The rows also fix the order of checks. A trace line comes before the refusal, and the vertex id
// is checked before the graph, so DfsIdBeyondAnyGraph passes a null graph and still gets the line
// about vertex 5. With no vertices the upper bound is printed as -1, and even id 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    ConnectedComponent, BadLabellingCalls,
    testing::Values(
        BadCall{"GetComponentId", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &) { EXPECT_EQ(cc.getComponentId(5, false), -1); },
                "ConnectedComponent :: getComponentId: vertex 5 is out of bounds 0, 4. Abort.\n"},
        BadCall{"GetComponentIdTraced", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &) { EXPECT_EQ(cc.getComponentId(-1, true), -1); },
                "getComponentId(): checking component of vid = -1\n"
                "ConnectedComponent :: getComponentId: vertex -1 is out of bounds 0, 4. Abort.\n"},
        BadCall{
            "IsConnectedSecond", 5, kFiveCells,
            [](ConnectedComponent &cc, Graph &) {
              // The first id is valid, so the line must come from the check of the second.
              EXPECT_FALSE(cc.isConnectedComponent(0, 5, false));
            },
            "ConnectedComponent :: isConnectedComponent: vertex 5 is out of bounds 0, 4. Abort.\n"},
        BadCall{"IsConnectedBothReportsTheFirst", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &) {
                  // Both ids are out of range, yet a single line is expected, for the first.
                  EXPECT_FALSE(cc.isConnectedComponent(-2, INT32_MAX, false));
                },
                "ConnectedComponent :: isConnectedComponent: vertex -2 is out of bounds 0, 4. "
                "Abort.\n"},
        BadCall{"IsConnectedTracedWritesItsLineFirst", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &) {
                  EXPECT_FALSE(cc.isConnectedComponent(6, 0, true));
                },
                "isConnectedComponent(): checking vertices 6 and 0\n"
                "ConnectedComponent :: isConnectedComponent: vertex 6 is out of bounds 0, 4. "
                "Abort.\n"},
        BadCall{"DfsOnNoVertices",
                0,
                {},
                [](ConnectedComponent &cc, Graph &g) { cc.dfsCC(&g, 0, true); },
                "dfs(): checking components for vid = 0\n"
                "dfsCC(): vertex 0 is out of bounds 0, -1. Abort.\n"},
        BadCall{"DfsTraced", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &g) { cc.dfsCC(&g, 5, true); },
                "dfs(): checking components for vid = 5\n"
                "dfsCC(): vertex 5 is out of bounds 0, 4. Abort.\n"},
        BadCall{"DfsUntraced", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &g) { cc.dfsCC(&g, -1, false); },
                "dfsCC(): vertex -1 is out of bounds 0, 4. Abort.\n"},
        BadCall{"DfsIntMin", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &g) { cc.dfsCC(&g, INT32_MIN, false); },
                "dfsCC(): vertex -2147483648 is out of bounds 0, 4. Abort.\n"},
        BadCall{"DfsIdBeyondAnyGraph", 5, kFiveCells,
                [](ConnectedComponent &cc, Graph &) { cc.dfsCC(nullptr, 5, false); },
                "dfsCC(): vertex 5 is out of bounds 0, 4. Abort.\n"}),
    CaseName());

TEST(ConnectedComponentTest, NullGraphIsReportedAndLabelledEmpty) {
  // Filled inside the lambda, where the labelling lives, and compared after it is gone.
  std::string report;
  std::string out = outputOf([&] {
    ConnectedComponent cc(nullptr, false);
    EXPECT_EQ(cc.getComponentCount(), 0);
    report = componentReport(cc);
  });
  EXPECT_EQ(out, "ConnectedComponent :: ConnectedComponent: graph is null. Using 0 vertices.\n");
  EXPECT_EQ(report, "0 Components ( vertex id:component id)\n"
                    "--------------------------------------------\n");
}

// init sets the count to 0 and the labels to -1. The search from 3 then labels 3 and 2 with 0, and
// leaves 0 and 1 at -1.
TEST(ConnectedComponentTest, InitUnlabelsAndDfsRelabelsOneComponent) {
  Graph g(4);
  addCells(g, {edge(0, 1), edge(2, 3)});
  ConnectedComponent cc(&g, false);
  cc.init();
  EXPECT_EQ(componentReport(cc), "0 Components ( vertex id:component id)\n"
                                 "--------------------------------------------\n"
                                 "(0 : -1)\n(1 : -1)\n(2 : -1)\n(3 : -1)\n");
  // Both labels are -1 here, so comparing them for equality alone would wrongly answer true.
  EXPECT_FALSE(cc.isConnectedComponent(0, 1, false)) << "unlabelled vertices share no component";
  cc.dfsCC(&g, 3, false); // numbers with the current count, 0
  EXPECT_EQ(componentReport(cc), "0 Components ( vertex id:component id)\n"
                                 "--------------------------------------------\n"
                                 "(0 : -1)\n(1 : -1)\n(2 : 0)\n(3 : 0)\n");
}

// The constructor gives {0, 1} number 0 and {2, 3} number 1, leaving the count at 2. A search
// started at vertex 1 therefore writes 2 there, and splits it from vertex 0.
TEST(ConnectedComponentTest, DirectDfsOnALabelledVertexGivesItTheCurrentCount) {
  Graph g(4);
  addCells(g, {edge(0, 1), edge(2, 3)});
  ConnectedComponent cc(&g, false);
  cc.dfsCC(&g, 1, false); // its neighbour is visited: only vertex 1 changes
  EXPECT_EQ(componentReport(cc), "2 Components ( vertex id:component id)\n"
                                 "--------------------------------------------\n"
                                 "(0 : 0)\n(1 : 2)\n(2 : 1)\n(3 : 1)\n");
  EXPECT_EQ(cc.getComponentCount(), 2) << "the count is the constructor's to advance";
  EXPECT_FALSE(cc.isConnectedComponent(0, 1, false));
}

// A direct dfsCC given a graph other than the labelled one, of 5 vertices
// (0-3 and 4-1), after init(): a graph of at most 5 vertices is searched,
// a null or larger one is refused and nothing changes.
struct OtherGraph {
  const char *name;
  std::int32_t n; // vertices of the graph given to dfsCC; -1 for null
  std::vector<CellOp> cells;
  // Checked against the 5 labelled vertices, not against n, so an id can pass that check and still
  // lie outside the graph given.
  std::int32_t vid;
  std::string lines;
  std::vector<std::int32_t> compIds; // after the call
};

class DfsOnOtherGraphs : public testing::TestWithParam<OtherGraph> {};

TEST_P(DfsOnOtherGraphs, SearchSmallerRefuseLargerOrNull) {
  const OtherGraph &c = GetParam();
  Graph labelled(5);
  addCells(labelled, kFiveCells);
  ConnectedComponent cc(&labelled, false);
  // Clears the labels and the count, so that a vertex the call reaches shows as 0 and the rest as
  // -1.
  cc.init();
  std::unique_ptr<Graph> other;
  // With n at -1 the pointer stays null; 0 makes a real graph without vertices, which is accepted
  // rather than refused.
  if (c.n >= 0) {
    other = std::make_unique<Graph>(c.n);
    addCells(*other, c.cells);
  }
  EXPECT_EQ(outputOf([&] { cc.dfsCC(other.get(), c.vid, false); }), c.lines);
  EXPECT_EQ(componentReport(cc), reportOf(0, c.compIds));
}

// In VidBeyondTheSmallerGraph, id 4 is within the labelled range and gets its label, then the
// 3-vertex graph refuses to give its neighbours and the search ends there. Larger is refused
// before anything is labelled, even though its start vertex 0 is in range.
INSTANTIATE_TEST_SUITE_P(
    ConnectedComponent, DfsOnOtherGraphs,
    testing::Values(
        OtherGraph{"Smaller", 3, {edge(0, 2)}, 2, "", {0, -1, 0, -1, -1}},
        OtherGraph{"SmallerOneWay", 4, {adj(3, 1), adj(1, 0)}, 3, "", {0, 0, -1, 0, -1}},
        OtherGraph{"SameSize", 5, {edge(2, 4)}, 4, "", {-1, -1, 0, -1, 0}},
        OtherGraph{"VidBeyondTheSmallerGraph",
                   3,
                   {edge(0, 1)},
                   4,
                   "Graph :: getAdjVertices: vertex 4 is out of bounds 0, 2. Abort.\n",
                   {-1, -1, -1, -1, 0}},
        OtherGraph{"NoVertices",
                   0,
                   {},
                   1,
                   "Graph :: getAdjVertices: vertex 1 is out of bounds 0, -1. Abort.\n",
                   {-1, 0, -1, -1, -1}},
        OtherGraph{"Larger",
                   7,
                   {edge(0, 6)},
                   0,
                   "dfsCC(): graph has 7 vertices, more than 5. Abort.\n",
                   {-1, -1, -1, -1, -1}},
        OtherGraph{"Null", -1, {}, 0, "dfsCC(): graph is null. Abort.\n", {-1, -1, -1, -1, -1}}),
    CaseName());

// A path long enough that one nested call per vertex would overflow an
// 8 MiB stack; the search must label it as one component on such a stack,
// and so must a direct dfsCC from its first vertex, whose stack is as deep
// as the path is long.
constexpr std::int32_t kLongPath = 3'000'000;

// Runs once with cells both ways and once with cells leading only from v to v + 1, where the path
// can be followed from vertex 0 alone.
class LongPath : public testing::TestWithParam<CellOp::Kind> {};

TEST_P(LongPath, IsOneComponentOnAnOrdinaryStack) {
  const CellOp::Kind kind = GetParam();
  // 8u << 20 is 8,388,608 bytes, under 3 bytes for each vertex of the path, so no search with a
  // call per vertex could fit.
  runOnStackOf(8u << 20, [kind] {
    Graph g(kLongPath);
    for (std::int32_t v = 0; v + 1 < kLongPath; ++v)
      addCells(g, CellOp{kind, v, v + 1});
    ConnectedComponent cc(&g, false);
    EXPECT_EQ(cc.getComponentCount(), 1);
    EXPECT_EQ(cc.getComponentId(kLongPath - 1, false), 0);
    EXPECT_TRUE(cc.isConnectedComponent(0, kLongPath - 1, false));
    // Without this the labels left by the constructor would satisfy the checks below even if dfsCC
    // did nothing.
    cc.init();
    cc.dfsCC(&g, 0, false);
    EXPECT_EQ(cc.getComponentId(kLongPath - 1, false), 0);
    EXPECT_EQ(cc.getComponentId(kLongPath / 2, false), 0);
  });
}

// A hub whose list names a million leaves, each naming it back: the search comes back to the
// hub's list once for every leaf, and must go on from where it left off each time. One that
// looked at the list from its head again would look at 5 * 10^11 cells, which no test run
// outlasts: a guard, not a timing.
TEST(ConnectedComponentTest, StarOfAMillionLeavesIsOneComponent) {
  constexpr std::int32_t kLeaves = 1'000'000;
  Graph g(kLeaves + 1);
  // Vertex 0 is the hub and the leaves are 1 to kLeaves, hence the one extra vertex. Restarting
  // the hub's list after the i-th leaf would pass about i cells again, which sums to half of
  // kLeaves squared.
  for (std::int32_t leaf = 1; leaf <= kLeaves; ++leaf)
    g.addEdge(0, leaf);
  // The lookahead setting must not change the result, so the same graph is labelled under both.
  for (const Graph::Lookahead lookahead : {Graph::Lookahead::on, Graph::Lookahead::off}) {
    const ConnectedComponent cc(&g, false, lookahead);
    EXPECT_EQ(cc.getComponentCount(), 1);
    EXPECT_EQ(cc.getComponentId(kLeaves, false), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(ConnectedComponent, LongPath, testing::Values(CellOp::Edge, CellOp::Adj),
                         [](const testing::TestParamInfo<CellOp::Kind> &kind) {
                           // The parameter is a plain enum value with no name field, so CaseName
                           // cannot name these cases.
                           return kind.param == CellOp::Edge ? "Edges" : "OneWayCells";
                         });

} // namespace
