/*
 * Pins down what a graph of adjacency lists holds and writes, down to the exact text of its
 * reports and error lines. Tables of cases feed parameterized tests, which build a graph, capture
 * what it prints and compare reports, degrees and edge counts with literal expectations. The
 * edge-list constructors are instead compared with a twin built through addEdge, and one very
 * large graph is read back cell by cell against its pairs. The expected lists rest on one rule: a
 * new cell goes to the head of its list, so a list reads newest first.
 */
#include "sanitizers.hpp"
#include "test_support.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace {

// The report starts with this header even when there are no vertices, so it is kept apart from the
// lines expected per vertex.
const std::string kHeader = "\nAdjacencies: All Vertices and their respective adj lists:\n";

// The range is half open: emptyLines(1, 3) gives the lines of vertices 1 and 2, and equal bounds
// give an empty string.
std::string emptyLines(std::int32_t from, std::int32_t to) {
  std::string lines;
  for (std::int32_t v = from; v < to; ++v)
    lines += std::to_string(v) + ": (no adjacencies for this vertex)\n";
  return lines;
}

struct SmallGraph {
  const char *name;
  std::int32_t n;
  std::vector<CellOp> ops;
  std::string report; // after the header
  // Needs one entry for each of the n vertices, since the test indexes it by vertex id.
  std::vector<std::int32_t> degrees;
  // Counts edge() calls alone: cells added one way with adj() raise a degree but not this number.
  std::int32_t edges;
};

class SmallGraphs : public testing::TestWithParam<SmallGraph> {};

TEST_P(SmallGraphs, ReportDegreesAndEdgeCount) {
  const SmallGraph &c = GetParam();
  Graph g(c.n);
  // Adding cells with good ids must print nothing; this call also fills the graph for the checks
  // that follow.
  EXPECT_EQ(outputOf([&] { addCells(g, c.ops); }), "");
  EXPECT_EQ(adjacencyReport(g), kHeader + c.report);
  EXPECT_EQ(g.vertexCount(), c.n);
  EXPECT_EQ(g.edgeCount(), c.edges);
  for (std::int32_t v = 0; v < c.n; ++v)
    EXPECT_EQ(g.degree(v), c.degrees[static_cast<std::size_t>(v)]) << "vertex " << v;
}

// A self-loop puts two cells in one list, so edge(1, 1) gives vertex 1 degree 2 but counts as one
// edge. Nothing is merged: two edges 0-1 and one adj(0, 1) give degrees 3 and 2, with an edge
// count of 2. In EdgesStackAtHead, vertex 0 gets 1 and then 2, and so reads "2, 1".
INSTANTIATE_TEST_SUITE_P(
    Graph, SmallGraphs,
    testing::Values(
        SmallGraph{"TenEmpty", 10, {}, emptyLines(0, 10), std::vector<std::int32_t>(10, 0), 0},
        SmallGraph{"NoVertices", 0, {}, "", {}, 0},
        SmallGraph{"FourThenSeven",
                   8,
                   {adj(2, 7), adj(2, 4)},
                   emptyLines(0, 2) + "2: 4, 7, \n" + emptyLines(3, 8),
                   {0, 0, 2, 0, 0, 0, 0, 0},
                   0},
        SmallGraph{"UndirectedEdge",
                   3,
                   {edge(0, 2)},
                   "0: 2, \n" + emptyLines(1, 2) + "2: 0, \n",
                   {1, 0, 1},
                   1},
        SmallGraph{"EdgesStackAtHead",
                   3,
                   {edge(0, 1), edge(0, 2), edge(1, 2)},
                   "0: 2, 1, \n1: 2, 0, \n2: 1, 0, \n",
                   {2, 2, 2},
                   3},
        SmallGraph{
            "SelfLoopGivesTwoCells", 2, {edge(1, 1)}, emptyLines(0, 1) + "1: 1, 1, \n", {0, 2}, 1},
        SmallGraph{"RepeatedCellsKept",
                   2,
                   {edge(0, 1), edge(0, 1), adj(0, 1)},
                   "0: 1, 1, 1, \n1: 0, 0, \n",
                   {3, 2},
                   2},
        SmallGraph{"OneWayCell", 2, {adj(1, 0)}, emptyLines(0, 1) + "1: 0, \n", {0, 1}, 0}),
    CaseName());

TEST(GraphTest, GetAdjVerticesReturnsTheLiveListSilently) {
  Graph g(10);
  g.addAdj(9, 4);
  g.addAdj(9, 6);
  Node *head = nullptr; // the list's own cells, as a caller of a non-const list holds them
  // An empty list and a bad id both give a null pointer; only the missing error line tells them
  // apart, hence the captured output.
  EXPECT_EQ(outputOf([&] { EXPECT_EQ(g.getAdjVertices(0), nullptr); }), "");
  EXPECT_EQ(outputOf([&] { head = g.getAdjVertices(9); }), "");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->id, 6);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->next->id, 4);
  EXPECT_EQ(head->next->next, nullptr);
  g.addAdj(9, 1); // the next call sees the new head: the list is not a copy
  // Compares addresses, not ids: the old head must now be the second cell itself.
  EXPECT_EQ(g.getAdjVertices(9)->next, head);
}

// Every operation taking a vertex id, given a bad one, on a graph of `n`
// vertices holding `cells`: the exact line, a neutral result and no change.
struct BadId {
  const char *name;
  std::int32_t n;
  std::vector<CellOp> cells;
  // Checks the returned value itself where the operation has one; the test sees only what is
  // printed and what the graph holds afterwards.
  std::function<void(Graph &)> call;
  std::string line;
};

// Holds a two-way edge, a one-way cell and a self-loop on the last valid vertex, so that a lost or
// added cell shows in the report and the edge count starts at 2 rather than 0.
const std::vector<CellOp> kTenCells = {edge(0, 1), adj(2, 3), edge(9, 9)};

class BadVertexIds : public testing::TestWithParam<BadId> {};

TEST_P(BadVertexIds, WriteTheOutOfBoundsLineAndChangeNothing) {
  Graph g(GetParam().n);
  addCells(g, GetParam().cells);
  const std::string before = adjacencyReport(g);
  // The report lists cells only, so the edge count has to be compared separately.
  const std::int32_t edgesBefore = g.edgeCount();
  EXPECT_EQ(outputOf([&] { GetParam().call(g); }), GetParam().line);
  EXPECT_EQ(adjacencyReport(g), before);
  EXPECT_EQ(g.edgeCount(), edgesBefore);
}

// The bounds printed are 0 and n - 1, which gives "0, -1" for a graph without vertices. When both
// ends are bad, only the first is reported. AddEdgeTo has a good first end and a bad second one:
// vertex 3 must not be left with half an edge, so both ends have to be checked before a cell is
// added.
INSTANTIATE_TEST_SUITE_P(
    Graph, BadVertexIds,
    testing::Values(
        BadId{"GetAdjVerticesTen", 10, kTenCells,
              [](Graph &g) { EXPECT_EQ(g.getAdjVertices(10), nullptr); },
              "Graph :: getAdjVertices: vertex 10 is out of bounds 0, 9. Abort.\n"},
        BadId{"GetAdjVerticesMinusOne", 10, kTenCells,
              [](Graph &g) { EXPECT_EQ(g.getAdjVertices(-1), nullptr); },
              "Graph :: getAdjVertices: vertex -1 is out of bounds 0, 9. Abort.\n"},
        BadId{"GetAdjVerticesIntMin", 10, kTenCells,
              [](Graph &g) { EXPECT_EQ(g.getAdjVertices(INT32_MIN), nullptr); },
              "Graph :: getAdjVertices: vertex -2147483648 is out of bounds 0, 9. Abort.\n"},
        BadId{"GetAdjVerticesOnNoVertices",
              0,
              {},
              [](Graph &g) { EXPECT_EQ(g.getAdjVertices(0), nullptr); },
              "Graph :: getAdjVertices: vertex 0 is out of bounds 0, -1. Abort.\n"},
        BadId{"AddAdjFrom", 10, kTenCells, [](Graph &g) { g.addAdj(10, 0); },
              "Graph :: addAdj: vertex 10 is out of bounds 0, 9. Abort.\n"},
        BadId{"AddAdjTo", 10, kTenCells, [](Graph &g) { g.addAdj(0, -1); },
              "Graph :: addAdj: vertex -1 is out of bounds 0, 9. Abort.\n"},
        BadId{"AddAdjBothReportsTheFirst", 10, kTenCells, [](Graph &g) { g.addAdj(INT32_MAX, -7); },
              "Graph :: addAdj: vertex 2147483647 is out of bounds 0, 9. Abort.\n"},
        BadId{"AddEdgeFrom", 10, kTenCells, [](Graph &g) { g.addEdge(-5, 2); },
              "Graph :: addEdge: vertex -5 is out of bounds 0, 9. Abort.\n"},
        BadId{"AddEdgeTo", 10, kTenCells, [](Graph &g) { g.addEdge(3, 10); },
              "Graph :: addEdge: vertex 10 is out of bounds 0, 9. Abort.\n"},
        BadId{"AddEdgeOnNoVertices",
              0,
              {},
              [](Graph &g) { g.addEdge(0, 0); },
              "Graph :: addEdge: vertex 0 is out of bounds 0, -1. Abort.\n"},
        BadId{"Degree", 10, kTenCells, [](Graph &g) { EXPECT_EQ(g.degree(10), 0); },
              "Graph :: degree: vertex 10 is out of bounds 0, 9. Abort.\n"},
        BadId{"DegreeNegative", 10, kTenCells, [](Graph &g) { EXPECT_EQ(g.degree(-1), 0); },
              "Graph :: degree: vertex -1 is out of bounds 0, 9. Abort.\n"},
        BadId{"DegreeIntMinOnNoVertices",
              0,
              {},
              [](Graph &g) { EXPECT_EQ(g.degree(INT32_MIN), 0); },
              "Graph :: degree: vertex -2147483648 is out of bounds 0, -1. Abort.\n"}),
    CaseName());

TEST(GraphTest, NegativeVertexCountIsReportedAndTakenAsZero) {
  std::string out = outputOf([] {
    Graph g(-3);
    EXPECT_EQ(g.vertexCount(), 0);
    // The report's text is returned and not passed on to the surrounding capture, so only the
    // constructor's line ends up in out.
    EXPECT_EQ(adjacencyReport(g), kHeader);
  });
  EXPECT_EQ(out, "Graph :: Graph: vertex count -3 is negative. Using 0.\n");
}

// Edge lists given to the edge-list constructor, which must build exactly
// what Graph(n) and addEdge for each pair in order build: the same lines for
// bad pairs, lists, degrees and edge count. A null or negative list is
// reported and adds nothing.
struct EdgeList {
  const char *name;
  std::int32_t n;
  // May be smaller than the number of pairs held, in which case the rest are ignored, or negative,
  // which is reported.
  std::int32_t count;
  std::vector<std::int32_t> pairs; // empty stands for a null pointer
  std::string construction;        // what constructing writes
};

// The plain tests named EdgeListConstructor do not use this fixture; the cases instantiated from
// it run under the name Graph/EdgeListConstructor.
class EdgeListConstructor : public testing::TestWithParam<EdgeList> {};

TEST_P(EdgeListConstructor, BuildsWhatAddEdgeBuilds) {
  const EdgeList &c = GetParam();
  const std::int32_t *pairs = c.pairs.empty() ? nullptr : c.pairs.data();
  std::string built;
  EXPECT_EQ(outputOf([&] {
              const Graph g(c.n, c.count, pairs);
              // The contents are taken inside the capture because the graph lives only that long;
              // had graphContents printed anything, the comparison of the lines would fail.
              built = graphContents(g);
            }),
            c.construction);
  Graph twin(c.n);
  std::string twinLines;
  // For a null list or a count of zero or less, the twin stays an empty Graph(n), which is what
  // the constructor must then give. Its own "Graph :: Graph" lines have no counterpart in addEdge,
  // so lines are compared only when pairs are really added.
  if (pairs != nullptr && c.count > 0) {
    twinLines = outputOf([&] { addEdgesOneByOne(twin, c.count, pairs); });
    EXPECT_EQ(twinLines, c.construction);
  }
  EXPECT_EQ(built, graphContents(twin));
  // The same pairs handed over whole build the same graph, and are freed.
  if (pairs != nullptr && c.count >= 0) {
    std::vector<std::int32_t> handed(c.pairs.begin(),
                                     c.pairs.begin() + 2 * std::ptrdiff_t{c.count});
    std::string builtFromHanded;
    EXPECT_EQ(outputOf([&] {
                const Graph g(c.n, std::move(handed));
                builtFromHanded = graphContents(g);
              }),
              c.construction);
    EXPECT_EQ(builtFromHanded, built);
    // Reading the vector after the move is intended: a capacity of zero shows that its buffer was
    // given up, not merely that its size was set to zero.
    EXPECT_TRUE(handed.empty() && handed.capacity() == 0) << "the list handed over is kept";
  }
}

// A list of an odd number of ids is no list of pairs: reported, nothing added, list kept.
TEST(EdgeListConstructor, HandedAnOddNumberOfIdsAddsNothing) {
  std::vector<std::int32_t> ids{0, 1, 2};
  std::string built;
  EXPECT_EQ(outputOf([&] {
              const Graph g(3, std::move(ids));
              built = graphContents(g);
            }),
            "Graph :: Graph: edge list holds an odd number of ids, 3. No edges added.\n");
  EXPECT_EQ(built, graphContents(Graph(3)));
  // std::move only permits the constructor to take the list; a refused one must still be with the
  // caller, ids unchanged.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2}));
}

// Whether this process runs under memcheck or AddressSanitizer, where a graph of tens of
// millions of cells takes too long or too much memory.
bool underAMemoryChecker() {
#if __has_include(<valgrind/valgrind.h>)
  // Asked at run time, because the same program can be started with or without valgrind; the macro
  // gives 0 outside it.
  if (RUNNING_ON_VALGRIND != 0)
    return true;
#endif
  return kUnderAddressSanitizer;
}

// A list of more than 2^26 cells, which the constructor places in passes by ranges of
// vertices, builds what addEdge builds too: every vertex's cells name the other ends of its
// pairs, newest first. Self-loops, a vertex of some 350,000 cells, a last range cut short
// (the vertex count is no power of two) and bad pairs are among them.
TEST(EdgeListConstructor, PlacesTensOfMillionsOfCellsAsAddEdgeWould) {
  if (underAMemoryChecker())
    GTEST_SKIP() << "too large for a memory checker";
  // With the two refused pairs left out, this makes 2 * 33,555,430 = 67,110,860 cells, 1,996 more
  // than 2^26. Lowering kPairs by 1,000 would bring the list under that size and miss the case
  // meant here.
  constexpr std::int32_t kVertices = 1000003, kPairs = (1 << 25) + 1000;
  std::vector<std::int32_t> pairs(2 * std::size_t{kPairs});
  // A fixed start makes every run use the same pairs, so a reported pair number can be found
  // again.
  std::uint64_t state = 42;
  const auto nextVertex = [&state] {
    // The unsigned product wraps modulo 2^64 by design. The low bits of such a generator repeat
    // quickly, so the upper 31 are used, which also fit an int32_t.
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::int32_t>((state >> 33) % kVertices);
  };
  for (std::size_t i = 0; i < kPairs; ++i) {
    // Every 97th pair starts at vertex 0, giving it about 346,000 cells beyond its random share.
    // Every 1,000th pair repeats its first end as a self-loop; pair 0 is both, that is (0, 0).
    pairs[2 * i] = i % 97 == 0 ? 0 : nextVertex();
    pairs[2 * i + 1] = i % 1000 == 0 ? pairs[2 * i] : nextVertex();
  }
  // Neither 5 nor 7 is a multiple of 97 or 1,000, so spoiling these pairs disturbs no self-loop or
  // pair of vertex 0. Each has one good end, which must get no cell either.
  constexpr std::size_t kBadFirstEnd = 5, kBadSecondEnd = 7; // the pairs refused
  pairs[2 * kBadFirstEnd] = kVertices;
  pairs[2 * kBadSecondEnd + 1] = -1;
  std::unique_ptr<Graph> g;
  EXPECT_EQ(outputOf([&] { g = std::make_unique<Graph>(kVertices, kPairs, pairs.data()); }),
            "Graph :: addEdge: vertex 1000003 is out of bounds 0, 1000002. Abort.\n"
            "Graph :: addEdge: vertex -1 is out of bounds 0, 1000002. Abort.\n");
  EXPECT_EQ(g->edgeCount(), kPairs - 2);
  // One cursor per vertex, starting at the head and moved on by readCell, so each cell is visited
  // once and no second copy of the lists is needed.
  std::vector<const Node *> unread(static_cast<std::size_t>(kVertices));
  for (std::int32_t v = 0; v < kVertices; ++v)
    unread[static_cast<std::size_t>(v)] = g->getAdjVertices(v);
  // The next cell of `list` must name `other`.
  const auto readCell = [&unread](std::int32_t list, std::int32_t other, std::size_t pair) {
    // A reference to the cursor, so that advancing it below is remembered for the next call on
    // this list.
    const Node *&cell = unread[static_cast<std::size_t>(list)];
    if (cell == nullptr || cell->id != other) {
      ADD_FAILURE() << "vertex " << list << ": pair " << pair << " gives " << other << ", its list "
                    << (cell == nullptr ? std::string("has ended") : std::to_string(cell->id));
      return false;
    }
    cell = cell->next;
    return true;
  };
  // Runs from the last pair to the first because the newest cells come first. Testing before
  // decrementing lets the unsigned index handle pair 0 without wrapping around.
  for (std::size_t i = kPairs; i-- > 0;) {
    const std::int32_t v = pairs[2 * i], w = pairs[2 * i + 1];
    // Refused pairs are skipped, as they left no cells. A self-loop reads two cells from the same
    // list. The first mismatch ends the test, since one missing cell would put every later read of
    // that list out of step.
    if (i != kBadFirstEnd && i != kBadSecondEnd && !(readCell(v, w, i) && readCell(w, v, i)))
      return;
  }
  // The pairs have accounted for every cell they should have made, so anything still unread is
  // surplus.
  for (std::int32_t v = 0; v < kVertices; ++v)
    ASSERT_EQ(unread[static_cast<std::size_t>(v)], nullptr) << "vertex " << v << " has more cells";
}

// In BadPairsReportedInOrder only (1, 2) is added; the others give one line each, and (7, -8)
// names just the 7. Since empty pairs mean a null pointer, NoEdges passes a real pair with count
// 0, and NegativeCount passes one too, so that the count alone is at fault.
INSTANTIATE_TEST_SUITE_P(
    Graph, EdgeListConstructor,
    testing::Values(EdgeList{"InOrder", 4, 3, {0, 1, 2, 3, 0, 2}, ""},
                    EdgeList{"OnlyTheFirstCountPairs", 3, 1, {0, 1, 1, 2}, ""},
                    EdgeList{"SelfLoopsAndRepeats", 3, 5, {1, 1, 0, 2, 2, 0, 0, 2, 2, 2}, ""},
                    EdgeList{"BadPairsReportedInOrder",
                             3,
                             4,
                             {0, 5, 1, 2, -1, 0, 7, -8},
                             "Graph :: addEdge: vertex 5 is out of bounds 0, 2. Abort.\n"
                             "Graph :: addEdge: vertex -1 is out of bounds 0, 2. Abort.\n"
                             "Graph :: addEdge: vertex 7 is out of bounds 0, 2. Abort.\n"},
                    EdgeList{
                        "OnlyBadPairs",
                        2,
                        1,
                        {INT32_MIN, INT32_MAX},
                        "Graph :: addEdge: vertex -2147483648 is out of bounds 0, 1. Abort.\n"},
                    EdgeList{"NoVertices",
                             0,
                             1,
                             {0, 0},
                             "Graph :: addEdge: vertex 0 is out of bounds 0, -1. Abort.\n"},
                    EdgeList{"NoEdges", 3, 0, {0, 1}, ""},
                    EdgeList{"NullWithPositiveCount",
                             2,
                             3,
                             {},
                             "Graph :: Graph: edge list is null for 3 edges. No edges added.\n"},
                    EdgeList{"NullWithCountOne",
                             2,
                             1,
                             {},
                             "Graph :: Graph: edge list is null for 1 edges. No edges added.\n"},
                    EdgeList{"NullWithZeroCount", 2, 0, {}, ""},
                    EdgeList{"NegativeCount",
                             2,
                             -2,
                             {0, 1},
                             "Graph :: Graph: edge count -2 is negative. No edges added.\n"}),
    CaseName());

// clear() empties every list and the edge count, and leaves a graph that
// takes cells again.
TEST(GraphTest, ClearEmptiesEveryListAndKeepsTheGraphUsable) {
  Graph g(4);
  addCells(g, {edge(0, 1), edge(1, 1), adj(3, 2), edge(2, 0)});
  g.clear();
  // Comparing with a new Graph(4) checks the lists and the count together, after two-way, one-way
  // and self-loop cells have all been cleared.
  EXPECT_EQ(graphContents(g), graphContents(Graph(4)));
  g.addEdge(3, 0);
  EXPECT_EQ(adjacencyReport(g), kHeader + "0: 3, \n" + emptyLines(1, 3) + "3: 0, \n");
  // Three edges were there before clear(), so a count that was not reset would show 4 here.
  EXPECT_EQ(g.edgeCount(), 1);
}

} // namespace
