// Random graphs from fixed seeds, labelled by ConnectedComponent and by a
// breadth-first reference: both must agree on every vertex.
#include "test_support.hpp"

#include <deque>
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

class RandomGraphs : public testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomGraphs, LabellingMatchesTheReference) {
  std::mt19937 rng(GetParam());
  auto below = [&rng](std::int32_t bound) {
    return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(bound));
  };
  // Mostly small graphs, where self-loops and repeats are common; every
  // tenth one larger, for deeper searches, and as many past 4,096 vertices,
  // whose lists fill many blocks of the copy the search reads. Half of those
  // are edges alone over 16,384 vertices or more, given as an edge list.
  const std::uint32_t size = GetParam() % 10;
  const bool fromEdgeList = GetParam() % 20 == 15;
  const std::int32_t n = size == 0      ? 500 + below(1500)
                         : fromEdgeList ? 16384 + below(16384)
                         : size == 5    ? 4096 + below(4096)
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
  ConnectedComponent cc(&g, false);
  const std::vector<std::int32_t> expected = referenceLabels(n, ops);
  const ConnectedComponent overTheGraphsOwnLists(&g, false, Graph::Lookahead::off);
  EXPECT_TRUE(sameLabels(expected, labelsOf(cc, n)));
  EXPECT_TRUE(sameLabels(expected, labelsOf(overTheGraphsOwnLists, n)));
  const std::int32_t count = n == 0 ? 0 : *std::max_element(expected.begin(), expected.end()) + 1;
  EXPECT_EQ(cc.getComponentCount(), count);
  EXPECT_EQ(overTheGraphsOwnLists.getComponentCount(), count);
  for (std::int32_t i = 0; i < 50 && n > 0; ++i) {
    std::int32_t v = below(n), w = below(n);
    EXPECT_EQ(cc.isConnectedComponent(v, w, false),
              expected[static_cast<std::size_t>(v)] == expected[static_cast<std::size_t>(w)]);
  }
}

INSTANTIATE_TEST_SUITE_P(ConnectedComponent, RandomGraphs, testing::Range(1u, 301u));

// Random edge lists, a few ids out of bounds, given to the edge-list
// constructor and, pair by pair, to addEdge: the lines, the lists and the
// labelling must be the same.
class RandomEdgeLists : public testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomEdgeLists, BuildWhatAddEdgeBuilds) {
  std::mt19937 rng(GetParam());
  const auto n = static_cast<std::int32_t>(rng() % 60);
  const auto count = static_cast<std::int32_t>(rng() % 150);
  std::vector<std::int32_t> pairs(2 * static_cast<std::size_t>(count));
  for (std::int32_t &id : pairs)
    id = static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n + 3)) - 1;

  Graph twin(n);
  const std::string twinLines = outputOf([&] { addEdgesOneByOne(twin, count, pairs.data()); });
  std::unique_ptr<Graph> g;
  EXPECT_EQ(outputOf([&] { g = std::make_unique<Graph>(n, count, pairs.data()); }), twinLines);
  EXPECT_EQ(adjacencyReport(*g), adjacencyReport(twin));
  EXPECT_EQ(g->edgeCount(), twin.edgeCount());
  ConnectedComponent cc(g.get(), false), ccTwin(&twin, false);
  EXPECT_EQ(componentReport(cc), componentReport(ccTwin));
}

INSTANTIATE_TEST_SUITE_P(Graph, RandomEdgeLists, testing::Range(1u, 101u));

} // namespace
