// Random graphs from fixed seeds, labelled by ConnectedComponent and by a
// breadth-first reference: both must agree on every vertex.
#include "test_support.hpp"

#include <deque>
#include <memory>
#include <random>

namespace {

// A root's component is every vertex reachable from it through vertices no
// earlier component took, whatever the order of the walk; this finds it
// breadth first over plain vectors.
std::vector<std::int32_t> referenceLabels(std::int32_t n, const std::vector<CellOp> &ops) {
  const auto at = [](std::int32_t v) { return static_cast<std::size_t>(v); };
  std::vector<std::vector<std::int32_t>> out(at(n));
  for (const CellOp &op : ops) {
    out[at(op.v)].push_back(op.w);
    if (op.kind == CellOp::Edge)
      out[at(op.w)].push_back(op.v);
  }
  std::vector<std::int32_t> label(at(n), -1);
  std::int32_t next = 0;
  for (std::int32_t root = 0; root < n; ++root) {
    if (label[at(root)] != -1)
      continue;
    std::deque<std::int32_t> queue{root};
    label[at(root)] = next;
    while (!queue.empty()) {
      std::int32_t v = queue.front();
      queue.pop_front();
      for (std::int32_t w : out[at(v)]) {
        if (label[at(w)] == -1) {
          label[at(w)] = next;
          queue.push_back(w);
        }
      }
    }
    ++next;
  }
  return label;
}

// How large a seed's graph is: mostly small, where self-loops and repeats are common; every
// tenth one larger, for deeper searches, and as many past 4,096 vertices, whose lists fill
// many blocks of the copy the search reads. Half of those are edges alone over 16,384
// vertices or more, given as an edge list.
enum class Size { small, hundreds, thousands, edgeList };

Size sizeOf(std::uint32_t seed) {
  if (seed % 20 == 15)
    return Size::edgeList;
  if (seed % 10 == 5)
    return Size::thousands;
  return seed % 10 == 0 ? Size::hundreds : Size::small;
}

// Whether the graph of `seed` is labelled as the reference labels it, with and without the
// look-ahead, writing nothing; if not, the first thing that differs.
testing::AssertionResult labelledAsTheReference(std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto below = [&rng](std::int32_t bound) {
    return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(bound));
  };
  const Size size = sizeOf(seed);
  const bool fromEdgeList = size == Size::edgeList;
  const std::int32_t n = size == Size::hundreds    ? 500 + below(1500)
                         : fromEdgeList            ? 16384 + below(16384)
                         : size == Size::thousands ? 4096 + below(4096)
                                                   : below(40);
  const std::int32_t cells = n == 0 ? 0 : below(2 * n + 1);
  std::vector<CellOp> ops;
  ops.reserve(static_cast<std::size_t>(cells));
  for (std::int32_t i = 0; i < cells; ++i)
    ops.push_back(
        {!fromEdgeList && below(3) == 0 ? CellOp::Adj : CellOp::Edge, below(n), below(n)});

  std::unique_ptr<Graph> built;
  if (fromEdgeList) {
    std::vector<std::int32_t> pairs;
    for (const CellOp &op : ops)
      pairs.insert(pairs.end(), {op.v, op.w});
    built = std::make_unique<Graph>(n, cells, pairs.data());
  } else {
    built = std::make_unique<Graph>(n);
    addCells(*built, ops);
  }
  Graph &g = *built;
  std::unique_ptr<ConnectedComponent> cc, overTheGraphsOwnLists;
  const std::string written = outputOf([&] {
    cc = std::make_unique<ConnectedComponent>(&g, false);
    overTheGraphsOwnLists = std::make_unique<ConnectedComponent>(&g, false, Graph::Lookahead::off);
  });
  if (!written.empty())
    return testing::AssertionFailure() << "labelling wrote " << firstLineOf(written);
  const std::vector<std::int32_t> expected = referenceLabels(n, ops);
  for (const ConnectedComponent *labelled : {&*cc, &*overTheGraphsOwnLists}) {
    const char *way = labelled == &*cc ? "with look-ahead: " : "without look-ahead: ";
    if (testing::AssertionResult same = sameLabels(expected, labelsOf(*labelled, n)); !same)
      return testing::AssertionFailure() << way << same.message();
    const std::int32_t count = n == 0 ? 0 : *std::max_element(expected.begin(), expected.end()) + 1;
    if (labelled->getComponentCount() != count)
      return testing::AssertionFailure()
             << way << labelled->getComponentCount() << " components, expected " << count;
  }
  for (std::int32_t i = 0; i < 50 && n > 0; ++i) {
    const std::int32_t v = below(n), w = below(n);
    const bool together =
        expected[static_cast<std::size_t>(v)] == expected[static_cast<std::size_t>(w)];
    if (cc->isConnectedComponent(v, w, false) != together)
      return testing::AssertionFailure() << "isConnectedComponent(" << v << ", " << w << ") is "
                                         << !together << ", expected " << together;
  }
  return testing::AssertionSuccess();
}

// The seeds 1 to 300 of one size, each checked in turn; a failure names the first seed that
// fails, and what it got wrong.
struct SeedsOfASize {
  const char *name;
  Size size;
};

class RandomGraphs : public testing::TestWithParam<SeedsOfASize> {};

TEST_P(RandomGraphs, LabellingMatchesTheReference) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    if (sizeOf(seed) != GetParam().size)
      continue;
    ASSERT_TRUE(labelledAsTheReference(seed)) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(ConnectedComponent, RandomGraphs,
                         testing::Values(SeedsOfASize{"Small", Size::small},
                                         SeedsOfASize{"Hundreds", Size::hundreds},
                                         SeedsOfASize{"Thousands", Size::thousands},
                                         SeedsOfASize{"FromEdgeLists", Size::edgeList}),
                         CaseName());

// Whether the random edge list of `seed`, a few ids out of bounds, given to the edge-list
// constructor and, pair by pair, to addEdge, gives the same lines, lists and labelling; if
// not, the first thing that differs.
testing::AssertionResult builtAsAddEdgeBuildsIt(std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto n = static_cast<std::int32_t>(rng() % 60);
  const auto count = static_cast<std::int32_t>(rng() % 150);
  std::vector<std::int32_t> pairs(2 * static_cast<std::size_t>(count));
  for (std::int32_t &id : pairs)
    id = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n + 3)) - 1;

  Graph twin(n);
  const std::string twinLines = outputOf([&] { addEdgesOneByOne(twin, count, pairs.data()); });
  std::unique_ptr<Graph> g;
  const std::string lines = outputOf([&] { g = std::make_unique<Graph>(n, count, pairs.data()); });
  if (testing::AssertionResult same = sameText("lines", twinLines, lines); !same)
    return same;
  if (testing::AssertionResult same =
          sameText("adjacency report", adjacencyReport(twin), adjacencyReport(*g));
      !same)
    return same;
  if (g->edgeCount() != twin.edgeCount())
    return testing::AssertionFailure() << g->edgeCount() << " edges, expected " << twin.edgeCount();
  ConnectedComponent cc(g.get(), false), ccTwin(&twin, false);
  return sameText("component report", componentReport(ccTwin), componentReport(cc));
}

TEST(Graph, RandomEdgeListsBuildWhatAddEdgeBuilds) {
  for (std::uint32_t seed = 1; seed <= 100; ++seed)
    ASSERT_TRUE(builtAsAddEdgeBuildsIt(seed)) << "seed " << seed;
}

} // namespace
