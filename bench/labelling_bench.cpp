// Builds, labels and destroys large graphs three ways: with Graph and
// ConnectedComponent, and with two structures of the Boost Graph Library
// labelled by its connected_components, the mutable adjacency_list (fed the
// same edges in the same order) and the static compressed_sparse_row_graph
// (built from the whole edge list, both directions of each edge).
//
// Every structure runs in a child process of its own, forked from a parent
// that holds only the edge lists, so none inherits a heap another one left.
// One repetition is one round: each structure once, ours first in even rounds
// and last in odd ones. Each round gives the ratio ours/peer for every phase;
// the run ends with tables of median times and of the median, least and
// greatest round ratio. It exits non-zero if any structure's labels differ
// from ours.
//
//   labelling_bench [--small] [Google Benchmark flags]
//
// --small shrinks every graph a hundredfold, to check that the benchmark
// still works.

#include "main.cpp"

#include "heap_counting.hpp"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/connected_components.hpp>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each structure behind one interface: build from an edge list into an
// empty optional; label into `labels`, returning the component count and
// setting `ms` to the time the labelling itself took, freeing left out.
struct Ours {
  using Structure = Graph;
  static void build(std::optional<Graph> &g, const EdgeList &list) {
    g.emplace(list.vertices);
    for (const auto &[v, w] : list.edges)
      g->addEdge(v, w);
  }
  static std::int32_t label(Graph &g, std::int32_t *labels, double &ms) {
    const auto start = Clock::now();
    ConnectedComponent cc(&g, false);
    ms = msSince(start);
    for (std::int32_t v = 0; v < g.vertexCount(); ++v)
      labels[v] = cc.getComponentId(v, false);
    return cc.getComponentCount();
  }
};

template <class BoostGraph>
std::int32_t labelWithBoost(const BoostGraph &g, std::int32_t *labels, double &ms) {
  const auto start = Clock::now();
  std::vector<int> component(boost::num_vertices(g));
  const int count = boost::connected_components(g, component.data());
  ms = msSince(start);
  std::copy(component.begin(), component.end(), labels);
  return count;
}

struct AdjacencyListPeer {
  using Structure = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
  static void build(std::optional<Structure> &g, const EdgeList &list) {
    g.emplace(static_cast<Structure::vertices_size_type>(list.vertices));
    for (const auto &[v, w] : list.edges)
      boost::add_edge(static_cast<std::size_t>(v), static_cast<std::size_t>(w), *g);
  }
  static std::int32_t label(const Structure &g, std::int32_t *labels, double &ms) {
    return labelWithBoost(g, labels, ms);
  }
};

// Directed, holding both directions of every edge, as an undirected
// compressed graph is stored; the build time includes doubling the list.
struct CompressedRowsPeer {
  using Structure = boost::compressed_sparse_row_graph<boost::directedS>;
  static void build(std::optional<Structure> &g, const EdgeList &list) {
    std::vector<std::pair<std::size_t, std::size_t>> bothWays;
    bothWays.reserve(2 * list.edges.size());
    for (const auto &[v, w] : list.edges) {
      bothWays.emplace_back(v, w);
      bothWays.emplace_back(w, v);
    }
    g.emplace(boost::edges_are_unsorted_multi_pass, bothWays.begin(), bothWays.end(),
              static_cast<Structure::vertices_size_type>(list.vertices));
  }
  static std::int32_t label(const Structure &g, std::int32_t *labels, double &ms) {
    return labelWithBoost(g, labels, ms);
  }
};

// What one structure gave in one round. Plain data: it crosses a pipe.
struct Measured {
  double buildMs, labelMs, destroyMs, consolidationMs;
  double heapBytes; // held by the built structure, as a fresh heap counts them
  std::int32_t components;
};

// Builds, labels and destroys one structure, each phase timed; then times
// apart the consolidation of freed blocks that the allocator defers to its
// next large request, so that it counts whichever way it falls.
template <class Impl> Measured measure(const EdgeList &list, std::int32_t *labels) {
  Measured m{};
  malloc_trim(0);
  std::optional<typename Impl::Structure> g;
  startHeapCount();
  auto start = Clock::now();
  Impl::build(g, list);
  m.buildMs = msSince(start);
  m.heapBytes = static_cast<double>(stopHeapCount());
  m.components = Impl::label(*g, labels, m.labelMs);
  start = Clock::now();
  g.reset();
  m.destroyMs = msSince(start);
  start = Clock::now();
  malloc_trim(0);
  m.consolidationMs = msSince(start);
  return m;
}

// `count` integers in memory that a forked child shares with its parent.
class SharedLabels {
  std::size_t bytes;
  void *memory;

public:
  explicit SharedLabels(std::int32_t count)
      : bytes(sizeof(std::int32_t) * static_cast<std::size_t>(std::max(count, 1))),
        memory(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) {}
  SharedLabels(const SharedLabels &) = delete;
  SharedLabels &operator=(const SharedLabels &) = delete;
  ~SharedLabels() {
    if (ok())
      munmap(memory, bytes);
  }
  bool ok() const { return memory != MAP_FAILED; }
  std::int32_t *data() const { return static_cast<std::int32_t *>(memory); }
};

// Runs measure<Impl> in a child process and returns its result, or nothing
// if the child failed. The child starts from a copy of this process's heap
// and writes the labels into `labels`.
template <class Impl>
std::optional<Measured> measureInChild(const EdgeList &list, std::int32_t *labels) {
  int channel[2];
  if (pipe(channel) != 0)
    return std::nullopt;
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Measured m = measure<Impl>(list, labels);
    const bool sent = write(channel[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Measured m{};
  // Smaller than PIPE_BUF, so written at once.
  const bool received = child > 0 && read(channel[0], &m, sizeof m) == sizeof m;
  close(channel[0]);
  int status = 0;
  const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                      WEXITSTATUS(status) == 0;
  if (!received || !exited)
    return std::nullopt;
  return m;
}

struct Contender {
  const char *name;
  std::optional<Measured> (*measure)(const EdgeList &, std::int32_t *);
};
const Contender kContenders[] = {{"ours", measureInChild<Ours>},
                                 {"adj", measureInChild<AdjacencyListPeer>},
                                 {"csr", measureInChild<CompressedRowsPeer>}};
constexpr std::size_t kOurs = 0;
constexpr std::size_t kContenderCount = std::size(kContenders);

// The timed phases, as each is computed from a measurement.
struct Phase {
  const char *name;
  double (*ms)(const Measured &);
};
const Phase kPhases[] = {
    {"build", [](const Measured &m) { return m.buildMs; }},
    {"label", [](const Measured &m) { return m.labelMs; }},
    {"build+label", [](const Measured &m) { return m.buildMs + m.labelMs; }},
    {"destroy", [](const Measured &m) { return m.destroyMs; }},
    {"destroy+cons", [](const Measured &m) { return m.destroyMs + m.consolidationMs; }},
};

std::string timeCounter(const char *phase, const char *who) {
  return std::string(who) + "_" + phase;
}
std::string ratioCounter(const char *phase, const char *peer) {
  return std::string(phase) + "_ours/" + peer;
}
std::string bytesCounter(const char *who) {
  return std::string(who) + "_bytes/edge";
}

struct Shape {
  std::string name;
  EdgeList list;
  int roundsRun = 0;
};

bool labelsDiffer = false;

// One round on one graph: every structure in a process of its own, the
// times and ratios as counters, the labels compared with ours.
void runRound(benchmark::State &state, Shape &shape) {
  for (auto _ : state) {
    const bool oursFirst = shape.roundsRun++ % 2 == 0;
    std::optional<SharedLabels> labels[kContenderCount];
    Measured measured[kContenderCount];
    for (std::size_t turn = 0; turn < kContenderCount; ++turn) {
      const std::size_t i = oursFirst ? turn : kContenderCount - 1 - turn;
      labels[i].emplace(shape.list.vertices);
      std::optional<Measured> m;
      if (labels[i]->ok())
        m = kContenders[i].measure(shape.list, labels[i]->data());
      if (!m) {
        state.SkipWithError((std::string(kContenders[i].name) + "'s process failed").c_str());
        return;
      }
      measured[i] = *m;
    }
    const std::size_t vertices = static_cast<std::size_t>(shape.list.vertices);
    const std::int32_t *ours = labels[kOurs]->data();
    for (std::size_t i = 0; i < kContenderCount; ++i) {
      const std::int32_t *theirs = labels[i]->data();
      if (measured[i].components != measured[kOurs].components ||
          !std::equal(ours, ours + vertices, theirs)) {
        labelsDiffer = true;
        std::cout << shape.name << ": " << kContenders[i].name << "'s labels differ from ours"
                  << std::endl;
      }
      for (const Phase &phase : kPhases) {
        state.counters[timeCounter(phase.name, kContenders[i].name)] = phase.ms(measured[i]);
        if (i != kOurs)
          state.counters[ratioCounter(phase.name, kContenders[i].name)] =
              phase.ms(measured[kOurs]) / phase.ms(measured[i]);
      }
      if (!shape.list.edges.empty())
        state.counters[bytesCounter(kContenders[i].name)] =
            measured[i].heapBytes / static_cast<double>(shape.list.edges.size());
    }
    state.counters["components"] = measured[kOurs].components;
    state.SetIterationTime(measured[kOurs].labelMs / 1e3);
  }
}

// Labelling random graphs of growing size at an average degree of 10, for
// the complexity fit over vertices plus cells. Only ours, in this process.
void labelSweep(benchmark::State &state) {
  const auto vertices = static_cast<std::int32_t>(state.range(0));
  std::optional<Graph> g;
  Ours::build(g, randomGraph(vertices, 5 * std::int64_t{vertices}, 7));
  std::vector<std::int32_t> labels(static_cast<std::size_t>(vertices));
  for (auto _ : state) {
    double ms = 0;
    benchmark::DoNotOptimize(Ours::label(*g, labels.data(), ms));
    state.SetIterationTime(ms / 1e3);
  }
  state.SetComplexityN(std::int64_t{vertices} + 2 * std::int64_t{g->edgeCount()});
}

// Prints the usual console report, then the rounds' figures side by side:
// the median time of every phase for each structure, and the median, least
// and greatest ratio ours/peer over the rounds. With a single round, that
// round's figures.
class SideBySideReporter : public benchmark::ConsoleReporter {
  struct Figures {
    std::map<std::string, double> median, least, greatest;
    std::int64_t rounds = 0;
  };
  std::map<std::string, Figures> byShape; // "round/<shape>"
  std::vector<std::string> shapes;

public:
  explicit SideBySideReporter(std::vector<std::string> shapeNames)
      : ConsoleReporter(OO_None), shapes(std::move(shapeNames)) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred)
        continue;
      Figures &figures = byShape[run.run_name.function_name];
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      std::map<std::string, double> *into = nullptr;
      if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        into = &figures.median;
      else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "least")
        into = &figures.least;
      else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "greatest")
        into = &figures.greatest;
      else
        continue;
      figures.rounds = std::max<std::int64_t>(run.repetitions, 1);
      for (const auto &[key, counter] : run.counters)
        (*into)[key] = counter.value;
      if (single)
        figures.least = figures.greatest = figures.median;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::ostream &out = GetOutputStream();
    out << std::fixed << std::setprecision(2)
        << "\nEach structure built, labelled and destroyed in a process of its own.\n"
           "Median ms over the rounds; ratio ours/peer per round: median [least, greatest]\n"
        << std::left << std::setw(15) << "graph" << std::setw(14) << "phase" << std::right;
    for (const Contender &c : kContenders)
      out << std::setw(10) << c.name;
    for (std::size_t i = 0; i < kContenderCount; ++i)
      if (i != kOurs)
        out << std::setw(27) << std::string("ours/") + kContenders[i].name;
    out << '\n';
    auto find = [](const std::map<std::string, double> &in, const std::string &key) {
      const auto found = in.find(key);
      return found == in.end() ? std::nan("") : found->second;
    };
    for (const std::string &shape : shapes) {
      const auto known = byShape.find("round/" + shape);
      if (known == byShape.end())
        continue;
      const Figures &f = known->second;
      for (const Phase &phase : kPhases) {
        out << std::left << std::setw(15) << shape << std::setw(14) << phase.name << std::right;
        for (const Contender &c : kContenders)
          out << std::setw(10) << find(f.median, timeCounter(phase.name, c.name));
        for (std::size_t i = 0; i < kContenderCount; ++i) {
          if (i == kOurs)
            continue;
          const std::string key = ratioCounter(phase.name, kContenders[i].name);
          std::ostringstream ratio;
          ratio << std::fixed << std::setprecision(2) << find(f.median, key) << " ["
                << find(f.least, key) << ", " << find(f.greatest, key) << "]";
          out << std::setw(27) << ratio.str();
        }
        out << '\n';
      }
      out << std::left << std::setw(15) << shape << std::setw(14) << "bytes/edge" << std::right;
      for (const Contender &c : kContenders) {
        const double bytes = find(f.median, bytesCounter(c.name));
        std::ostringstream cell;
        if (std::isnan(bytes))
          cell << "-";
        else
          cell << std::fixed << std::setprecision(2) << bytes;
        out << std::setw(10) << cell.str();
      }
      out << "   (" << f.rounds << " rounds)\n";
    }
    if (labelsDiffer)
      out << "\nLABELS DIFFER: see above\n";
  }
};

double least(const std::vector<double> &values) {
  return *std::min_element(values.begin(), values.end());
}
double greatest(const std::vector<double> &values) {
  return *std::max_element(values.begin(), values.end());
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

  // Each graph's edge list, once; the registered rounds refer to it.
  static std::vector<Shape> shapes;
  shapes.push_back({"random", randomGraph(1'000'000 / scale, 5'000'000 / scale, 1)});
  shapes.push_back({"path_shuffled", path(2'000'000 / scale, 2)});
  shapes.push_back({"path_in_order", path(2'000'000 / scale, std::nullopt)});
  shapes.push_back({"edgeless", {1'000'000 / scale, {}}});
  std::vector<std::string> names;
  for (Shape &shape : shapes) {
    names.push_back(shape.name);
    benchmark::RegisterBenchmark(("round/" + shape.name).c_str(),
                                 [&shape](benchmark::State &state) { runRound(state, shape); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("least", least)
        ->ComputeStatistics("greatest", greatest);
  }
  // Last, so that the graphs it builds in this process come after every round.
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
  return labelsDiffer ? 1 : 0;
}
