// The look-ahead of the labelling and of the destructor only reads cells and
// prefetches, but for the hints the destructor writes into cells it has yet
// to free, all before it frees any. The labelling's copy of the lists reads
// only the lists, and the search over it only what the copy wrote.
// Look-ahead that broke these rules would read freed, uninitialised or
// foreign memory, which AddressSanitizer and valgrind's memcheck catch (the
// asan preset and the memcheck run of this suite); the graphs below drive it
// through every case, both ways of building. Whatever it does, the labels
// are those of the search over the graph's own lists.
#include "test_support.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Search {
  const char *name;
  std::function<std::unique_ptr<Graph>()> make;
  std::int32_t components;
};

// The edges of a hub and a chain over n vertices: vertex 0 next to every
// other vertex, in turn with the chain's edge to that vertex.
std::vector<std::int32_t> hubAndChainEdges(std::int32_t n) {
  std::vector<std::int32_t> pairs;
  pairs.reserve(4 * static_cast<std::size_t>(n));
  for (std::int32_t v = 1; v < n; ++v) {
    pairs.insert(pairs.end(), {0, v});
    if (v > 1)
      pairs.insert(pairs.end(), {v - 1, v});
  }
  return pairs;
}

// Built edge by edge, the hub's cells interleave in memory with the chain's:
// the search goes down the chain far deeper than there are walks, starts
// walks on levels far below the top as it comes back, and ends on a long
// scattered list of visited vertices.
std::unique_ptr<Graph> hubAndChain() {
  const std::vector<std::int32_t> pairs = hubAndChainEdges(3000);
  auto g = std::make_unique<Graph>(3000);
  addEdgesOneByOne(*g, static_cast<std::int32_t>(pairs.size() / 2), pairs.data());
  return g;
}

// Built from the edge list, each list lies in order in memory.
std::unique_ptr<Graph> hubAndChainPlaced() {
  const std::vector<std::int32_t> pairs = hubAndChainEdges(3000);
  return std::make_unique<Graph>(3000, static_cast<std::int32_t>(pairs.size() / 2), pairs.data());
}

// The same over 5,000 vertices, its edges added in a shuffled order: every
// list lies scattered, and one walk of the copy takes the hub's while the
// others copy the rest.
std::unique_ptr<Graph> hubAndChainScattered() {
  const std::vector<std::int32_t> pairs = hubAndChainEdges(5000);
  auto g = std::make_unique<Graph>(5000);
  addEdgesShuffled(*g, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), 14);
  return g;
}

// Vertex 0 next to 999 others, each of which holds 20 more cells back to it,
// all scattered: every neighbour's list is read while walks run down the
// rest of vertex 0's list, one more started at each neighbour, so that walks
// are replaced while they are still on their list.
std::unique_ptr<Graph> hubOfLongLists() {
  auto g = std::make_unique<Graph>(1000);
  for (std::int32_t v = 1; v < 1000; ++v) {
    g->addEdge(0, v);
    for (int k = 0; k < 20; ++k)
      g->addAdj(v, 0);
  }
  return g;
}

// Stars of 1 to 40 leaves, every third leaf holding only a one-way cell to
// its centre (which makes it a component of its own), then 15 vertices
// alone: many searches, of every length.
std::unique_ptr<Graph> stars() {
  auto g = std::make_unique<Graph>(3000);
  std::int32_t centre = 0;
  for (std::int32_t leaves = 1; centre + leaves < 2989; leaves = leaves % 40 + 1) {
    for (std::int32_t leaf = centre + 1; leaf <= centre + leaves; ++leaf) {
      if (leaf % 3 == 0)
        g->addAdj(leaf, centre);
      else
        g->addEdge(centre, leaf);
    }
    centre += leaves + 1;
  }
  return g;
}

class Searching : public testing::TestWithParam<Search> {};

TEST_P(Searching, LabelsAsOverTheGraphsOwnLists) {
  const Search &c = GetParam();
  const std::unique_ptr<Graph> made = c.make();
  Graph &g = *made;
  std::unique_ptr<ConnectedComponent> labelled, plain;
  EXPECT_EQ(outputOf([&] {
              labelled = std::make_unique<ConnectedComponent>(&g, false);
              plain = std::make_unique<ConnectedComponent>(&g, false, Graph::Lookahead::off);
            }),
            "");
  ConnectedComponent &withIt = *labelled;
  const ConnectedComponent &without = *plain;
  EXPECT_EQ(withIt.getComponentCount(), c.components);
  EXPECT_EQ(withIt.getComponentCount(), without.getComponentCount());
  EXPECT_TRUE(sameLabels(labelsOf(without, g.vertexCount()), labelsOf(withIt, g.vertexCount())));
  // A direct search numbers the first component again; on no vertices, vertex 0 is out of
  // bounds.
  withIt.init();
  EXPECT_EQ(outputOf([&] { withIt.dfsCC(&g, 0, false); }),
            g.vertexCount() == 0 ? "dfsCC(): vertex 0 is out of bounds 0, -1. Abort.\n" : "");
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    ASSERT_EQ(withIt.getComponentId(v, false), without.getComponentId(v, false) == 0 ? 0 : -1)
        << "vertex " << v;
}

// A graph of 50 vertices whose lists hold 0 to 700 cells, some one-way:
// with the copy's smallest blocks, the long lists run on over several.
std::unique_ptr<Graph> listsAcrossBlocks() {
  auto g = std::make_unique<Graph>(50);
  for (std::int32_t v = 0; v < 50; ++v)
    for (std::int32_t k = 0; k < (v * 37) % 701; ++k) {
      if (k % 4 == 0)
        g->addAdj(v, (v + k) % 50);
      else
        g->addEdge(v, (v * 3 + k) % 50);
    }
  return g;
}

// Built from an edge list: lists of 0 to 4 cells, one after the other in memory, every tenth
// vertex without any; then every seventh vertex given a new head elsewhere. The copy goes on
// from a list to the next where its head lies right after the last cell copied, past empty
// lists, and stops where the head lies elsewhere.
std::unique_ptr<Graph> placedListsOfEveryLength() {
  constexpr std::int32_t n = 2000;
  const auto named = [](std::int32_t v) { return v % 10 != 0; };
  std::vector<std::int32_t> pairs;
  for (std::int32_t v = 0; v < n; ++v)
    for (std::int32_t c = 1; c <= v % 4 && v + c < n; ++c)
      if (named(v) && named(v + c))
        pairs.insert(pairs.end(), {v, v + c});
  auto g = std::make_unique<Graph>(n, static_cast<std::int32_t>(pairs.size() / 2), pairs.data());
  for (std::int32_t v = 7; v < n; v += 7)
    if (named(v) && named(n - v))
      g->addEdge(v, n - v);
  return g;
}

// 300 roots, each with one-way cells to 40 leaves of its own, added a cell to every root in
// turn: every list lies scattered, and every cell is the only way to its leaf, so a copy that
// dropped any cell would give its leaf a component of its own.
std::unique_ptr<Graph> oneWayBrooms() {
  constexpr std::int32_t kRoots = 300, kLeaves = 40;
  auto g = std::make_unique<Graph>(kRoots * (kLeaves + 1));
  for (std::int32_t leaf = 0; leaf < kLeaves; ++leaf)
    for (std::int32_t root = 0; root < kRoots; ++root)
      g->addAdj(root, kRoots + root * kLeaves + leaf);
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    Lookahead, Searching,
    testing::Values(Search{"HubAndChain", hubAndChain, 1},
                    Search{"HubOfLongLists", hubOfLongLists, 1},
                    Search{"OneWayBrooms", oneWayBrooms, 300},
                    Search{"HubAndChainPlacedInOrder", hubAndChainPlaced, 1},
                    Search{"HubAndChainScattered", hubAndChainScattered, 1},
                    Search{"PlacedListsOfEveryLength", placedListsOfEveryLength, 251},
                    Search{"ListsAcrossBlocks", listsAcrossBlocks, 1}, Search{"Stars", stars, 1108},
                    Search{"NoCells", [] { return std::make_unique<Graph>(40); }, 40},
                    Search{"NoVertices", [] { return std::make_unique<Graph>(0); }, 0}),
    CaseName());

struct Teardown {
  const char *name;
  std::int32_t n;
  std::function<void(Graph &)> fill; // unused for the edge-list rows
  std::vector<std::int32_t> edgeList;
  std::int32_t lastDegree; // of vertex n-1 once built
};

// Long lists whose cells interleave in memory: every walk that runs ahead
// crosses cells of lists freed earlier.
void interleaved(Graph &g) {
  for (std::int32_t round = 0; round < 40; ++round)
    for (std::int32_t v = 0; v < g.vertexCount(); ++v)
      g.addAdj(v, (v + round) % g.vertexCount());
}

// Lists of 0 to 4 cells, so that walks end, start and fall behind the list
// being freed at every pace.
void mixedLengths(Graph &g) {
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    for (std::int32_t c = 0; c < v % 5; ++c)
      g.addAdj(v, (v * 7 + c) % g.vertexCount());
}

// A dozen cells, each allocated 256 cells of another graph after the one
// before: scattered (8 KiB or more apart) under any allocator that places
// blocks of one size together, and fewer than the teardown hints in one chunk.
void fewScatteredCells(Graph &g) {
  Graph spacer(1);
  for (std::int32_t k = 0; k < 12; ++k) {
    for (std::int32_t c = 0; c < 256; ++c)
      spacer.addAdj(0, 0);
    g.addAdj(k % g.vertexCount(), (k + 1) % g.vertexCount());
  }
}

// A ring whose edges are added in a shuffled order: lists of two cells that
// lie far apart, which the teardown reads ahead from their heads, up to the
// last vertex.
void shuffledRing(Graph &g) {
  std::vector<std::int32_t> pairs;
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    pairs.insert(pairs.end(), {v, (v + 1) % g.vertexCount()});
  addEdgesShuffled(g, g.vertexCount(), pairs.data(), 7);
}

// Every edge from vertex v to v + 1 .. v + 3, as one edge list.
std::vector<std::int32_t> bands(std::int32_t n) {
  std::vector<std::int32_t> pairs;
  pairs.reserve(6 * static_cast<std::size_t>(n));
  for (std::int32_t v = 0; v < n; ++v)
    for (std::int32_t d = 1; d <= 3; ++d) {
      pairs.push_back(v);
      pairs.push_back((v + d) % n);
    }
  return pairs;
}

class DestroyingGraphs : public testing::TestWithParam<Teardown> {};

TEST_P(DestroyingGraphs, ReadsNoFreedCellUnderAsanOrMemcheck) {
  const Teardown &c = GetParam();
  std::unique_ptr<Graph> g;
  if (c.edgeList.empty()) {
    g = std::make_unique<Graph>(c.n);
    c.fill(*g);
  } else {
    g = std::make_unique<Graph>(c.n, static_cast<std::int32_t>(c.edgeList.size() / 2),
                                c.edgeList.data());
  }
  ASSERT_EQ(g->degree(c.n - 1), c.lastDegree);
  g.reset();
}

INSTANTIATE_TEST_SUITE_P(Lookahead, DestroyingGraphs,
                         testing::Values(Teardown{"LongInterleavedLists", 200, interleaved, {}, 40},
                                         Teardown{"MixedLengths", 300, mixedLengths, {}, 4},
                                         Teardown{"FewerListsThanWalks", 3, interleaved, {}, 40},
                                         Teardown{
                                             "LongScatteredLists", 8192, addScatteredStars, {}, 3},
                                         Teardown{"FewScatteredCells", 4, fewScatteredCells, {}, 3},
                                         Teardown{"ShortScatteredLists", 5000, shuffledRing, {}, 2},
                                         Teardown{"BuiltFromAnEdgeList", 500, {}, bands(500), 6}),
                         CaseName());

} // namespace
