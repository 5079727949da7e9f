// The walks that run ahead of the destructor read cells of lists not yet
// freed, never one already freed. A walk that broke that rule would read
// freed memory, which AddressSanitizer and valgrind's memcheck catch: these
// tests can fail only under those (the asan preset and the memcheck run of
// this suite). In a plain build they check only that each graph was built
// as meant before it is destroyed.
#include "test_support.hpp"

#include <cstdint>
#include <functional>

namespace {

struct Teardown {
  const char *name;
  std::int32_t n;
  std::function<void(Graph &)> fill; // unused for the edge-list rows
  std::vector<std::int32_t> edgeList;
  std::int32_t lastDegree; // of vertex n-1 once built
};
void PrintTo(const Teardown &c, std::ostream *out) {
  *out << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(TeardownLookahead, DestroyingGraphs,
                         testing::Values(Teardown{"LongInterleavedLists", 200, interleaved, {}, 40},
                                         Teardown{"MixedLengths", 300, mixedLengths, {}, 4},
                                         Teardown{"FewerListsThanWalks", 3, interleaved, {}, 40},
                                         Teardown{"BuiltFromAnEdgeList", 500, {}, bands(500), 6}),
                         CaseName());

} // namespace
