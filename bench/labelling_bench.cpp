// Builds, labels and destroys large graphs with Graph and ConnectedComponent
// and, side by side in the same run, with the Boost Graph Library's
// adjacency_list and connected_components, fed the same edges in the same
// order. Ends with a table of median times and ratios ours/peer.
//
//   labelling_bench [--small] [Google Benchmark flags]
//
// --small shrinks every graph, to check that the benchmark still works.

#include "main.cpp"

#include "heap_counting.hpp"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using PeerGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using Edges = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct EdgeList {
  std::int32_t vertices = 0;
  Edges edges;
};

// Deterministic on every standard library: only the generator's raw output
// is used, never a distribution.
class Rng {
  std::mt19937_64 engine;

public:
  explicit Rng(std::uint64_t seed) : engine(seed) {}
  std::int32_t below(std::int64_t bound) {
    return static_cast<std::int32_t>(engine() % static_cast<std::uint64_t>(bound));
  }
};

EdgeList randomGraph(std::int32_t vertices, std::int64_t edgeCount, std::uint64_t seed) {
  Rng rng(seed);
  EdgeList list{vertices, {}};
  list.edges.reserve(static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < edgeCount; ++i)
    list.edges.emplace_back(rng.below(vertices), rng.below(vertices));
  return list;
}

EdgeList path(std::int32_t vertices, std::optional<std::uint64_t> shuffleSeed) {
  EdgeList list{vertices, {}};
  for (std::int32_t v = 0; v + 1 < vertices; ++v)
    list.edges.emplace_back(v, v + 1);
  if (shuffleSeed) { // Fisher-Yates
    Rng rng(*shuffleSeed);
    for (std::size_t i = list.edges.size(); i > 1; --i)
      std::swap(list.edges[i - 1], list.edges[static_cast<std::size_t>(rng.below(i))]);
  }
  return list;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The two structures behind one interface: build from an edge list into an
// empty optional, label, report the component count.
struct Ours {
  using Structure = Graph;
  static void build(std::optional<Graph> &g, const EdgeList &list) {
    g.emplace(list.vertices);
    for (const auto &[v, w] : list.edges)
      g->addEdge(v, w);
  }
  // Times constructing the labelling; freeing it is left out, as for the peer.
  static std::int32_t label(Graph &g, double &seconds) {
    const auto start = Clock::now();
    ConnectedComponent cc(&g, false);
    seconds = secondsSince(start);
    return cc.getComponentCount();
  }
};

struct Peer {
  using Structure = PeerGraph;
  static void build(std::optional<PeerGraph> &g, const EdgeList &list) {
    g.emplace(static_cast<PeerGraph::vertices_size_type>(list.vertices));
    for (const auto &[v, w] : list.edges)
      boost::add_edge(static_cast<std::size_t>(v), static_cast<std::size_t>(w), *g);
  }
  static std::int32_t label(PeerGraph &g, double &seconds) {
    const auto start = Clock::now();
    std::vector<int> component(boost::num_vertices(g));
    const int count = boost::connected_components(g, component.data());
    seconds = secondsSince(start);
    return count;
  }
};

struct Shape {
  std::string name;
  EdgeList list;
};

// One built structure per shape, kept for the labelling runs so that
// repetitions label the very same graph.
template <class Impl> typename Impl::Structure &cachedBuild(const Shape &shape) {
  static std::map<std::string, std::optional<typename Impl::Structure>> built;
  auto &slot = built[shape.name];
  if (!slot) {
    malloc_trim(0);
    Impl::build(slot, shape.list);
  }
  return *slot;
}

// The heap bytes a built structure holds, from one untimed build per shape.
template <class Impl> double heapBytes(const Shape &shape) {
  static std::map<std::string, double> measured;
  auto found = measured.find(shape.name);
  if (found != measured.end())
    return found->second;
  std::optional<typename Impl::Structure> g;
  startHeapCount();
  Impl::build(g, shape.list);
  return measured[shape.name] = static_cast<double>(stopHeapCount());
}

template <class Impl> void buildBench(benchmark::State &state, const Shape &shape) {
  const double bytes = heapBytes<Impl>(shape);
  for (auto _ : state) {
    malloc_trim(0);
    std::optional<typename Impl::Structure> g;
    const auto start = Clock::now();
    Impl::build(g, shape.list);
    state.SetIterationTime(secondsSince(start));
  }
  state.counters["heap_MB"] = bytes / 1e6;
  if (!shape.list.edges.empty())
    state.counters["bytes_per_edge"] = bytes / static_cast<double>(shape.list.edges.size());
}

template <class Impl> void labelBench(benchmark::State &state, const Shape &shape) {
  auto &g = cachedBuild<Impl>(shape);
  std::int32_t components = 0;
  for (auto _ : state) {
    double seconds = 0;
    components = Impl::label(g, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["components"] = components;
}

// Times the destructor, then, apart, the consolidation of the freed blocks
// that the allocator defers to its next large request.
template <class Impl> void destroyBench(benchmark::State &state, const Shape &shape) {
  double consolidation = 0;
  for (auto _ : state) {
    malloc_trim(0);
    std::optional<typename Impl::Structure> g;
    Impl::build(g, shape.list);
    const auto start = Clock::now();
    g.reset();
    state.SetIterationTime(secondsSince(start));
    const auto freed = Clock::now();
    malloc_trim(0);
    consolidation += secondsSince(freed);
  }
  state.counters["consolidation_ms"] =
      1e3 * consolidation / static_cast<double>(state.iterations());
}

// Labelling random graphs of growing size at an average degree of 10, for
// the complexity fit over vertices plus cells.
void labelSweep(benchmark::State &state) {
  const auto vertices = static_cast<std::int32_t>(state.range(0));
  static std::map<std::int32_t, std::optional<Graph>> built;
  auto &g = built[vertices];
  if (!g) {
    malloc_trim(0);
    Ours::build(g, randomGraph(vertices, 5 * std::int64_t{vertices}, 7));
  }
  for (auto _ : state) {
    double seconds = 0;
    benchmark::DoNotOptimize(Ours::label(*g, seconds));
    state.SetIterationTime(seconds);
  }
  state.SetComplexityN(std::int64_t{vertices} + 2 * std::int64_t{g->edgeCount()});
}

// Prints the usual console report, then tables that set each of our phases
// beside the peer's, from the medians when repetitions were asked for and
// from the single runs otherwise. failed() tells whether the two structures
// found different component counts.
class SideBySideReporter : public benchmark::ConsoleReporter {
  // By benchmark name: "ms", the real time, and the run's counters.
  std::map<std::string, std::map<std::string, double>> figures;
  std::vector<std::string> shapes;
  bool countsDiffer = false;

  double figure(const char *phase, const std::string &shape, const char *who, const char *key) {
    const auto &byKey = figures[std::string(phase) + "/" + shape + "/" + who];
    const auto found = byKey.find(key);
    return found == byKey.end() ? std::nan("") : found->second;
  }

  static void row(std::ostream &out, const std::string &shape, const char *phase, double ours,
                  double peer) {
    out << std::left << std::setw(14) << shape << std::setw(13) << phase << std::right
        << std::setprecision(2) << std::setw(11) << ours << std::setw(11) << peer << std::setw(8)
        << ours / peer << '\n';
  }

public:
  explicit SideBySideReporter(std::vector<std::string> shapeNames)
      : ConsoleReporter(OO_Tabular), shapes(std::move(shapeNames)) {}

  bool failed() const { return countsDiffer; }

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.error_occurred || !(single || median))
        continue;
      auto &byKey = figures[run.run_name.function_name];
      byKey["ms"] = run.GetAdjustedRealTime();
      for (const auto &[key, counter] : run.counters)
        byKey[key] = counter.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    out << std::fixed << "\nSide by side: median real time in ms, ratio = ours / peer\n"
        << std::left << std::setw(27) << "graph         phase" << std::right << std::setw(11)
        << "ours" << std::setw(11) << "peer" << std::setw(8) << "ratio" << '\n';
    for (const std::string &shape : shapes) {
      auto ms = [&](const char *phase, const char *who) { return figure(phase, shape, who, "ms"); };
      auto buildAndLabel = [&](const char *who) { return ms("build", who) + ms("label", who); };
      auto destroyAndConsolidate = [&](const char *who) {
        return ms("destroy", who) + figure("destroy", shape, who, "consolidation_ms");
      };
      for (const char *phase : {"build", "label"})
        row(out, shape, phase, ms(phase, "ours"), ms(phase, "peer"));
      row(out, shape, "build+label", buildAndLabel("ours"), buildAndLabel("peer"));
      row(out, shape, "destroy", ms("destroy", "ours"), ms("destroy", "peer"));
      row(out, shape, "destroy+cons", destroyAndConsolidate("ours"), destroyAndConsolidate("peer"));
    }
    out << "\nHeap bytes per edge, our destroy time over our label time, components found\n"
        << std::left << std::setw(14) << "graph" << std::right << std::setw(11) << "ours"
        << std::setw(11) << "peer" << std::setw(16) << "destroy/label" << std::setw(13)
        << "components" << '\n';
    for (const std::string &shape : shapes) {
      const double components = figure("label", shape, "ours", "components");
      const double peerComponents = figure("label", shape, "peer", "components");
      // Unknown when a filter left either labelling out.
      const bool agree =
          std::isnan(components) || std::isnan(peerComponents) || components == peerComponents;
      countsDiffer = countsDiffer || !agree;
      auto perEdge = [&](const char *who) {
        const double bytes = figure("build", shape, who, "bytes_per_edge");
        std::ostringstream text;
        if (std::isnan(bytes))
          text << "-";
        else
          text << std::fixed << std::setprecision(1) << bytes;
        return text.str();
      };
      out << std::left << std::setw(14) << shape << std::right << std::setw(11) << perEdge("ours")
          << std::setw(11) << perEdge("peer") << std::setprecision(2) << std::setw(16)
          << figure("destroy", shape, "ours", "ms") / figure("label", shape, "ours", "ms")
          << std::setprecision(0) << std::setw(13) << components
          << (agree ? "" : "  DIFFERS FROM THE PEER") << '\n';
    }
  }
};

template <class Impl> void registerPhases(const Shape &shape, const char *impl) {
  using Phase = void (*)(benchmark::State &, const Shape &);
  const std::pair<const char *, Phase> phases[] = {
      {"build", buildBench<Impl>}, {"label", labelBench<Impl>}, {"destroy", destroyBench<Impl>}};
  for (const auto &[phase, run] : phases)
    benchmark::RegisterBenchmark((std::string(phase) + "/" + shape.name + "/" + impl).c_str(), run,
                                 shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
  bool small = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) {
      small = true;
      std::move(argv + i + 1, argv + argc, argv + i);
      --argc;
      break;
    }
  }
  const std::int32_t scale = small ? 100 : 1;

  // Shapes are kept alive for the whole run: the benchmarks hold them.
  static const std::vector<Shape> shapes = {
      {"random", randomGraph(1'000'000 / scale, 5'000'000 / scale, 1)},
      {"path_shuffled", path(2'000'000 / scale, 2)},
      {"path_in_order", path(2'000'000 / scale, std::nullopt)},
      {"edgeless", {1'000'000 / scale, {}}},
  };
  std::vector<std::string> names;
  for (const Shape &shape : shapes) {
    names.push_back(shape.name);
    registerPhases<Ours>(shape, "ours");
    registerPhases<Peer>(shape, "peer");
  }
  benchmark::RegisterBenchmark("label_sweep/ours", labelSweep)
      ->RangeMultiplier(2)
      ->Range(small ? 1 << 10 : 1 << 16, small ? 1 << 13 : 1 << 22)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  SideBySideReporter reporter(names);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
