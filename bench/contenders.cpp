// The contenders:
// - ours+add:  Graph(N), then addEdge for every edge in order;
// - adj:       Boost's mutable adjacency_list, fed the same edges through
//              add_edge (the peer of ours+add);
// - ours+list: Graph(N, edgeCount, edges) from the whole edge list as one
//              flat array of ids, made before any clock starts;
// - csr:       Boost's static compressed_sparse_row_graph, built from the
//              whole edge list, both directions of each edge (the peer of
//              ours+list);
// - ours+add/bare and ours+list/bare: the same two with look-ahead off, in
//   the labelling and the teardown, to show what it earns.
#include "contenders.hpp"

#include "heap_counting.hpp"
#include "main.cpp"

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/connected_components.hpp>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What labelling gave: the count, every label, and the time it took.
struct Labelled {
  std::int32_t components;
  std::vector<std::int32_t> labels;
  double ms;
};

Labelled labelOurs(Graph &g, Graph::Lookahead lookahead) {
  const auto start = Clock::now();
  const ConnectedComponent cc(&g, false, lookahead);
  const double ms = msSince(start);
  std::vector<std::int32_t> labels(static_cast<std::size_t>(g.vertexCount()));
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    labels[static_cast<std::size_t>(v)] = cc.getComponentId(v, false);
  return {cc.getComponentCount(), std::move(labels), ms};
}

// Each structure behind one interface: build from an edge list, label,
// destroy.
std::unique_ptr<Graph> buildOursEdgeByEdge(const EdgeView &list) {
  auto g = std::make_unique<Graph>(list.vertices);
  for (std::int64_t i = 0; i < list.edges; ++i)
    g->addEdge(list.flat[2 * i], list.flat[2 * i + 1]);
  return g;
}

template <Graph::Lookahead kLookahead> struct Ours {
  static Labelled label(Graph &g) { return labelOurs(g, kLookahead); }
  static bool copies(const Graph &g) {
    return kLookahead == Graph::Lookahead::on && g.cellsLieScattered();
  }
  static void destroy(std::unique_ptr<Graph> &g) {
    g->clear(kLookahead);
    g.reset();
  }
};

template <Graph::Lookahead kLookahead> struct OursEdgeByEdge : Ours<kLookahead> {
  using Structure = Graph;
  static std::unique_ptr<Graph> build(const EdgeView &list) { return buildOursEdgeByEdge(list); }
};

template <Graph::Lookahead kLookahead> struct OursFromEdgeList : Ours<kLookahead> {
  using Structure = Graph;
  static std::unique_ptr<Graph> build(const EdgeView &list) {
    return std::make_unique<Graph>(list.vertices, static_cast<std::int32_t>(list.edges), list.flat);
  }
};

template <class BoostGraph> Labelled labelWithBoost(const BoostGraph &g) {
  const auto start = Clock::now();
  std::vector<int> component(boost::num_vertices(g));
  const int count = boost::connected_components(g, component.data());
  const double ms = msSince(start);
  return {count, std::vector<std::int32_t>(component.begin(), component.end()), ms};
}

struct AdjacencyListPeer {
  using Structure = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
  static std::unique_ptr<Structure> build(const EdgeView &list) {
    auto g = std::make_unique<Structure>(static_cast<Structure::vertices_size_type>(list.vertices));
    for (std::int64_t i = 0; i < list.edges; ++i)
      boost::add_edge(static_cast<std::size_t>(list.flat[2 * i]),
                      static_cast<std::size_t>(list.flat[2 * i + 1]), *g);
    return g;
  }
  static Labelled label(const Structure &g) { return labelWithBoost(g); }
  static bool copies(const Structure &) { return false; }
  static void destroy(std::unique_ptr<Structure> &g) { g.reset(); }
};

// Directed, holding both directions of every edge, as an undirected
// compressed graph is stored; the build time includes doubling the list.
struct CompressedRowsPeer {
  using Structure = boost::compressed_sparse_row_graph<boost::directedS>;
  static std::unique_ptr<Structure> build(const EdgeView &list) {
    std::vector<std::pair<std::size_t, std::size_t>> bothWays;
    bothWays.reserve(2 * static_cast<std::size_t>(list.edges));
    for (std::int64_t i = 0; i < list.edges; ++i) {
      const auto v = static_cast<std::size_t>(list.flat[2 * i]);
      const auto w = static_cast<std::size_t>(list.flat[2 * i + 1]);
      bothWays.emplace_back(v, w);
      bothWays.emplace_back(w, v);
    }
    return std::make_unique<Structure>(boost::edges_are_unsorted_multi_pass, bothWays.begin(),
                                       bothWays.end(),
                                       static_cast<Structure::vertices_size_type>(list.vertices));
  }
  static Labelled label(const Structure &g) { return labelWithBoost(g); }
  static bool copies(const Structure &) { return false; }
  static void destroy(std::unique_ptr<Structure> &g) { g.reset(); }
};

// Builds, labels and destroys one structure, each phase timed; then times
// apart malloc_trim(0), which merges the freed blocks glibc still holds
// unmerged and returns free pages to the kernel, so that this work counts
// whichever phase it would otherwise fall into.
template <class Impl> Measurement measure(const EdgeView &list) {
  Figures f{};
  malloc_trim(0);
  startHeapCount();
  auto start = Clock::now();
  std::unique_ptr<typename Impl::Structure> g = Impl::build(list);
  f.buildMs = msSince(start);
  const HeapCount heap = stopHeapCount();
  f.keptBytes = static_cast<double>(heap.live);
  f.peakBytes = static_cast<double>(heap.peak);
  f.copied = Impl::copies(*g) ? 1 : 0;
  startHeapCount();
  Labelled labelled = Impl::label(*g);
  f.labelPeakBytes = static_cast<double>(stopHeapCount().peak);
  f.labelMs = labelled.ms;
  f.components = labelled.components;
  start = Clock::now();
  Impl::destroy(g);
  f.destroyMs = msSince(start);
  start = Clock::now();
  malloc_trim(0);
  f.trimMs = msSince(start);
  return {f, std::move(labelled.labels)};
}

} // namespace

const std::vector<Contender> &contenders() {
  static const std::vector<Contender> all = {
      {"ours+add", measure<OursEdgeByEdge<Graph::Lookahead::on>>},
      {"adj", measure<AdjacencyListPeer>},
      {"ours+list", measure<OursFromEdgeList<Graph::Lookahead::on>>},
      {"csr", measure<CompressedRowsPeer>},
      {"ours+add/bare", measure<OursEdgeByEdge<Graph::Lookahead::off>>},
      {"ours+list/bare", measure<OursFromEdgeList<Graph::Lookahead::off>>},
  };
  return all;
}

const std::vector<Pairing> &pairings() {
  static const std::vector<Pairing> all = {{0, 1}, {2, 3}, {2, 1}, {2, 0}, {0, 4}, {2, 5}};
  return all;
}

std::string pairingName(const Pairing &p) {
  return std::string(contenders()[p.ours].name) + " / " + contenders()[p.peer].name;
}

const std::vector<Phase> &phases() {
  static const std::vector<Phase> all = {
      {"build", [](const Figures &f) { return f.buildMs; }},
      {"label", [](const Figures &f) { return f.labelMs; }},
      {"build+label", [](const Figures &f) { return f.buildMs + f.labelMs; }},
      {"destroy", [](const Figures &f) { return f.destroyMs; }},
      {"destroy+trim", [](const Figures &f) { return f.destroyMs + f.trimMs; }},
  };
  return all;
}

const Contender *contenderNamed(const std::string &name) {
  for (const Contender &c : contenders())
    if (name == c.name)
      return &c;
  return nullptr;
}

std::function<double()> oursLabelling(const EdgeList &list) {
  std::shared_ptr<Graph> g = buildOursEdgeByEdge(viewOf(list));
  return [g] { return labelOurs(*g, Graph::Lookahead::on).ms; };
}

namespace {

// The heap the copy of g's lists takes, as the counting heap has it: the labelling's peak with
// look-ahead less its peak without. And the copy's stated bound: 12 bytes a vertex, 4.31 a slot
// (a cell after its list's first, and the end of each list of two cells or more) and 32 KiB.
std::pair<double, double> copyOf(Graph &g) {
  if (!g.cellsLieScattered())
    return {0, 0};
  std::int64_t slots = 0;
  for (std::int32_t v = 0; v < g.vertexCount(); ++v) {
    const std::int32_t degree = g.degree(v);
    slots += std::max(degree - 1, 0) + (degree > 1);
  }
  const auto labellingPeak = [&g](Graph::Lookahead lookahead) {
    startHeapCount();
    { const ConnectedComponent cc(&g, false, lookahead); }
    return static_cast<double>(stopHeapCount().peak);
  };
  const double copy = labellingPeak(Graph::Lookahead::on) - labellingPeak(Graph::Lookahead::off);
  const double bound = 12.0 * g.vertexCount() + 4.31 * static_cast<double>(slots) + 32 * 1024;
  return {copy, bound};
}

} // namespace

CopyMemory copyMemory(const EdgeList &list) {
  CopyMemory m{};
  {
    const std::unique_ptr<Graph> g = buildOursEdgeByEdge(viewOf(list));
    std::tie(m.addEdgeBytes, m.addEdgeBound) = copyOf(*g);
  }
  Graph g(list.vertices);
  for (std::size_t i = 0; i + 1 < list.flat.size(); i += 2) {
    g.addAdj(list.flat[i], list.flat[i + 1]);
    g.addAdj(list.flat[i + 1], list.flat[i]);
  }
  std::tie(m.addAdjBytes, m.addAdjBound) = copyOf(g);
  return m;
}
