// Builds, labels and destroys large graphs four ways, each labelled by its
// own library's search:
// - ours+add:  Graph(N), then addEdge for every edge in order;
// - adj:       Boost's mutable adjacency_list, fed the same edges through
//              add_edge (the peer of ours+add);
// - ours+list: Graph(N, edgeCount, edges) from the whole edge list as one
//              flat array of ids, made before any clock starts;
// - csr:       Boost's static compressed_sparse_row_graph, built from the
//              whole edge list, both directions of each edge (the peer of
//              ours+list).
// The ratios: each of ours over its peer, ours+list over adj, and ours+list
// over ours+add.
//
// Every structure runs in a child process of its own, forked from a parent
// that holds only the edge lists, with the allocator's thresholds fixed, so
// none inherits a heap or a setting another one left. One repetition is one
// round: each structure once, in the order above in the first round, the
// reverse in the second, and so on. Each round gives every ratio for every
// phase; the run ends with tables of median times and of the median, least
// and greatest round ratio. It exits non-zero if any structure's labels
// differ from ours, or if any round failed.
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
#include <csignal>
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

// A graph's edges twice over: as pairs for the structures fed edge by edge,
// and as one flat array (v0, w0, v1, w1, ...) for the edge-list constructor.
struct EdgeList {
  std::int32_t vertices = 0;
  Edges edges;
  std::vector<std::int32_t> flat;
};

EdgeList withFlatArray(std::int32_t vertices, Edges edges) {
  EdgeList list{vertices, std::move(edges), {}};
  list.flat.reserve(2 * list.edges.size());
  for (const auto &[v, w] : list.edges) {
    list.flat.push_back(v);
    list.flat.push_back(w);
  }
  return list;
}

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
  Edges edges;
  edges.reserve(static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < edgeCount; ++i)
    edges.emplace_back(rng.below(vertices), rng.below(vertices));
  return withFlatArray(vertices, std::move(edges));
}

EdgeList path(std::int32_t vertices, std::optional<std::uint64_t> shuffleSeed) {
  Edges edges;
  edges.reserve(static_cast<std::size_t>(std::max(vertices - 1, 0)));
  for (std::int32_t v = 0; v + 1 < vertices; ++v)
    edges.emplace_back(v, v + 1);
  if (shuffleSeed) { // Fisher-Yates
    Rng rng(*shuffleSeed);
    for (std::size_t i = edges.size(); i > 1; --i)
      std::swap(edges[i - 1],
                edges[static_cast<std::size_t>(rng.below(static_cast<std::int64_t>(i)))]);
  }
  return withFlatArray(vertices, std::move(edges));
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each structure behind one interface: build from an edge list into an
// empty pointer; label into `labels`, returning the component count and
// setting `ms` to the time the labelling itself took, freeing left out.
std::int32_t labelOurs(Graph &g, std::int32_t *labels, double &ms) {
  const auto start = Clock::now();
  const ConnectedComponent cc(&g, false);
  ms = msSince(start);
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    labels[v] = cc.getComponentId(v, false);
  return cc.getComponentCount();
}

struct OursEdgeByEdge {
  using Structure = Graph;
  static void build(std::unique_ptr<Graph> &g, const EdgeList &list) {
    g = std::make_unique<Graph>(list.vertices);
    for (const auto &[v, w] : list.edges)
      g->addEdge(v, w);
  }
  static std::int32_t label(Graph &g, std::int32_t *labels, double &ms) {
    return labelOurs(g, labels, ms);
  }
};

struct OursFromEdgeList {
  using Structure = Graph;
  static void build(std::unique_ptr<Graph> &g, const EdgeList &list) {
    g = std::make_unique<Graph>(list.vertices, static_cast<std::int32_t>(list.edges.size()),
                                list.flat.data());
  }
  static std::int32_t label(Graph &g, std::int32_t *labels, double &ms) {
    return labelOurs(g, labels, ms);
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
  static void build(std::unique_ptr<Structure> &g, const EdgeList &list) {
    g = std::make_unique<Structure>(static_cast<Structure::vertices_size_type>(list.vertices));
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
  static void build(std::unique_ptr<Structure> &g, const EdgeList &list) {
    std::vector<std::pair<std::size_t, std::size_t>> bothWays;
    bothWays.reserve(2 * list.edges.size());
    for (const auto &[v, w] : list.edges) {
      bothWays.emplace_back(v, w);
      bothWays.emplace_back(w, v);
    }
    g = std::make_unique<Structure>(boost::edges_are_unsorted_multi_pass, bothWays.begin(),
                                    bothWays.end(),
                                    static_cast<Structure::vertices_size_type>(list.vertices));
  }
  static std::int32_t label(const Structure &g, std::int32_t *labels, double &ms) {
    return labelWithBoost(g, labels, ms);
  }
};

// What one structure gave in one round. Plain data: it crosses a pipe.
struct Measured {
  double buildMs, labelMs, destroyMs, trimMs;
  double keptBytes; // held by the built structure, as a fresh heap counts them
  double peakBytes; // the most the build held at once
  std::int32_t components;
};

// Builds, labels and destroys one structure, each phase timed; then times
// apart malloc_trim(0), which merges the freed blocks glibc still holds
// unmerged and returns free pages to the kernel, so that this work counts
// whichever phase it would otherwise fall into.
template <class Impl> Measured measure(const EdgeList &list, std::int32_t *labels) {
  Measured m{};
  malloc_trim(0);
  std::unique_ptr<typename Impl::Structure> g;
  startHeapCount();
  auto start = Clock::now();
  Impl::build(g, list);
  m.buildMs = msSince(start);
  const HeapCount heap = stopHeapCount();
  m.keptBytes = static_cast<double>(heap.live);
  m.peakBytes = static_cast<double>(heap.peak);
  m.components = Impl::label(*g, labels, m.labelMs);
  start = Clock::now();
  g.reset();
  m.destroyMs = msSince(start);
  start = Clock::now();
  malloc_trim(0);
  m.trimMs = msSince(start);
  return m;
}

// glibc's defaults for when a block is mapped on its own and when free
// memory goes back to the kernel, fixed: left alone, glibc raises both as
// the process frees mapped blocks, so a child would start from settings its
// parent's history chose. Called once, before any edge list is made.
void fixAllocatorSettings() {
  constexpr int kDefaultThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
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

// What a child gave: its measurement, or why there is none.
struct ChildResult {
  std::optional<Measured> measured;
  std::string failure;
};

std::string describeStatus(int status) {
  if (WIFSIGNALED(status))
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended with wait status " + std::to_string(status);
}

// Runs measure<Impl> in a child process, which starts from a copy of this
// process's heap and writes the labels into `labels`.
template <class Impl> ChildResult measureInChild(const EdgeList &list, std::int32_t *labels) {
  int channel[2];
  if (pipe(channel) != 0)
    return {std::nullopt, std::string("could not open a pipe: ") + std::strerror(errno)};
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return {std::nullopt, std::string("could not fork: ") + std::strerror(errno)};
  }
  if (child == 0) {
    close(channel[0]);
    const Measured m = measure<Impl>(list, labels);
    const bool sent = write(channel[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Measured m{};
  // Smaller than PIPE_BUF, so written at once.
  const bool received = read(channel[0], &m, sizeof m) == sizeof m;
  close(channel[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return {std::nullopt, std::string("could not be waited for: ") + std::strerror(errno)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {std::nullopt, describeStatus(status)};
  if (!received)
    return {std::nullopt, "sent no result"};
  return {m, {}};
}

struct Contender {
  const char *name;
  ChildResult (*measure)(const EdgeList &, std::int32_t *);
};
const Contender kContenders[] = {{"ours+add", measureInChild<OursEdgeByEdge>},
                                 {"adj", measureInChild<AdjacencyListPeer>},
                                 {"ours+list", measureInChild<OursFromEdgeList>},
                                 {"csr", measureInChild<CompressedRowsPeer>}};
constexpr std::size_t kContenderCount = std::size(kContenders);
constexpr std::size_t kReference = 0; // whose labels the others must match

// The ratios each round gives: `ours` over `peer`, both indices of
// kContenders.
struct Pairing {
  std::size_t ours, peer;
};
const Pairing kPairings[] = {{0, 1}, {2, 3}, {2, 1}, {2, 0}};

std::string pairingName(const Pairing &p) {
  return std::string(kContenders[p.ours].name) + " / " + kContenders[p.peer].name;
}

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
    {"destroy+trim", [](const Measured &m) { return m.destroyMs + m.trimMs; }},
};

std::string timeCounter(const char *phase, const char *who) {
  return std::string(who) + " " + phase + " ms";
}
std::string ratioCounter(const char *phase, const Pairing &p) {
  return std::string(phase) + " " + pairingName(p);
}
std::string keptCounter(const char *who) {
  return std::string(who) + " bytes/edge";
}
std::string peakCounter(const char *who) {
  return std::string(who) + " peak bytes/edge";
}

struct Shape {
  std::string name;
  EdgeList list;
  int roundsRun = 0;
};

bool labelsDiffer = false;
std::vector<std::string> failures; // every round that gave no figures, and why

// One round on one graph: every structure in a process of its own, the
// times and ratios as counters, the labels compared with ours.
void runRound(benchmark::State &state, Shape &shape) {
  for (auto _ : state) {
    const auto roundStart = Clock::now();
    const int round = ++shape.roundsRun;
    const bool forward = round % 2 == 1;
    std::optional<SharedLabels> labels[kContenderCount];
    Measured measured[kContenderCount];
    for (std::size_t turn = 0; turn < kContenderCount; ++turn) {
      const std::size_t i = forward ? turn : kContenderCount - 1 - turn;
      labels[i].emplace(shape.list.vertices);
      ChildResult result{std::nullopt, "could not map memory for its labels"};
      if (labels[i]->ok())
        result = kContenders[i].measure(shape.list, labels[i]->data());
      if (!result.measured) {
        const std::string failure = shape.name + " round " + std::to_string(round) + ": " +
                                    kContenders[i].name + "'s process " + result.failure;
        failures.push_back(failure);
        state.SkipWithError(failure.c_str());
        return;
      }
      measured[i] = *result.measured;
    }
    const std::size_t vertices = static_cast<std::size_t>(shape.list.vertices);
    const std::int32_t *reference = labels[kReference]->data();
    const double edges = static_cast<double>(shape.list.edges.size());
    for (std::size_t i = 0; i < kContenderCount; ++i) {
      const std::int32_t *theirs = labels[i]->data();
      if (measured[i].components != measured[kReference].components ||
          !std::equal(reference, reference + vertices, theirs)) {
        labelsDiffer = true;
        std::cout << shape.name << ": " << kContenders[i].name << "'s labels differ from "
                  << kContenders[kReference].name << "'s" << std::endl;
      }
      for (const Phase &phase : kPhases)
        state.counters[timeCounter(phase.name, kContenders[i].name)] = phase.ms(measured[i]);
      if (edges > 0) {
        state.counters[keptCounter(kContenders[i].name)] = measured[i].keptBytes / edges;
        state.counters[peakCounter(kContenders[i].name)] = measured[i].peakBytes / edges;
      }
    }
    for (const Pairing &p : kPairings)
      for (const Phase &phase : kPhases)
        state.counters[ratioCounter(phase.name, p)] =
            phase.ms(measured[p.ours]) / phase.ms(measured[p.peer]);
    state.counters["components"] = measured[kReference].components;
    state.counters["forward"] = forward ? 1 : 0;
    state.SetIterationTime(msSince(roundStart) / 1e3);
  }
}

// Labelling random graphs of growing size at an average degree of 10, for
// the complexity fit over vertices plus cells. Only ours, built edge by
// edge, in this process.
void labelSweep(benchmark::State &state) {
  const auto vertices = static_cast<std::int32_t>(state.range(0));
  std::unique_ptr<Graph> g;
  OursEdgeByEdge::build(g, randomGraph(vertices, 5 * std::int64_t{vertices}, 7));
  std::vector<std::int32_t> labels(static_cast<std::size_t>(vertices));
  for (auto _ : state) {
    double ms = 0;
    benchmark::DoNotOptimize(labelOurs(*g, labels.data(), ms));
    state.SetIterationTime(ms / 1e3);
  }
  state.SetComplexityN(std::int64_t{vertices} + 2 * std::int64_t{g->edgeCount()});
}

std::string fixed(double value, int precision = 1) {
  if (std::isnan(value))
    return "-";
  std::ostringstream out;
  out << std::fixed << std::setprecision(precision) << value;
  return out.str();
}

// The console: a line per round with each structure's label time and the
// round's label ratios, the size sweep, then the rounds' figures side by
// side: the median time of every phase for each structure, and the median,
// least and greatest ratio of each pairing over the rounds. With a single
// round, that round's figures. Every counter of every round is in the
// Google Benchmark file output (--benchmark_out) as well.
class RoundsReporter : public benchmark::BenchmarkReporter {
  struct Figures {
    std::map<std::string, double> median, least, greatest;
    int rounds = 0; // that gave figures
  };
  std::map<std::string, Figures> byShape;
  std::vector<std::string> shapes;

  static double find(const std::map<std::string, double> &in, const std::string &key) {
    const auto found = in.find(key);
    return found == in.end() ? std::nan("") : found->second;
  }

  void printRound(const Run &run) {
    std::ostream &out = GetOutputStream();
    const auto &c = run.counters;
    out << std::left << std::setw(15) << run.run_name.function_name.substr(6) << " round "
        << run.repetition_index + 1 << (c.at("forward").value != 0 ? "  forward " : "  reverse ")
        << " label ms:" << std::right;
    for (const Contender &who : kContenders)
      out << "  " << who.name << ' ' << fixed(c.at(timeCounter("label", who.name)).value);
    out << "   ratios:";
    for (const Pairing &p : kPairings)
      out << "  " << pairingName(p) << ' ' << fixed(c.at(ratioCounter("label", p)).value, 2);
    out << std::endl;
  }

public:
  explicit RoundsReporter(std::vector<std::string> shapeNames) : shapes(std::move(shapeNames)) {}

  // In place of the library's own context lines. Among those is a warning
  // that Debian's Google Benchmark was built as DEBUG: it concerns the
  // library's bookkeeping between rounds, not these figures, which the
  // children measure with their own clock.
  bool ReportContext(const Context &context) override {
    std::ostream &out = GetOutputStream();
    out << context.executable_name << ": " << context.cpu_info.num_cpus << " CPUs";
    if (!context.cpu_info.load_avg.empty()) {
      out << ", load average";
      for (double load : context.cpu_info.load_avg)
        out << ' ' << fixed(load, 2);
    }
    out << "\nEach structure is built, labelled and destroyed in a process of its own; "
           "one round runs each once.\n"
        << std::endl;
    return true;
  }

  void ReportRuns(const std::vector<Run> &runs) override {
    std::ostream &out = GetOutputStream();
    for (const Run &run : runs) {
      const std::string &name = run.run_name.function_name;
      if (run.error_occurred) {
        out << run.benchmark_name() << ": " << run.error_message << std::endl;
        byShape[name]; // ran, without figures this time
        continue;
      }
      if (name.rfind("label_sweep", 0) == 0) {
        if (run.report_rms)
          out << "label_sweep: a fit linear in vertices plus cells misses by "
              << fixed(run.GetAdjustedRealTime() * 100, 0) << " % (RMS)" << std::endl;
        else if (run.run_type == Run::RT_Iteration)
          out << run.benchmark_name() << ": " << fixed(run.GetAdjustedRealTime(), 2) << " ms, "
              << fixed(run.GetAdjustedRealTime() * 1e6 / static_cast<double>(run.complexity_n), 1)
              << " ns per vertex or cell" << std::endl;
        continue;
      }
      Figures &figures = byShape[name];
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (run.run_type == Run::RT_Iteration) {
        printRound(run);
        ++figures.rounds;
      }
      std::map<std::string, double> *into = nullptr;
      if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
        into = &figures.median;
      else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "least")
        into = &figures.least;
      else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "greatest")
        into = &figures.greatest;
      else
        continue;
      for (const auto &[key, counter] : run.counters)
        (*into)[key] = counter.value;
      if (single)
        figures.least = figures.greatest = figures.median;
    }
  }

  void Finalize() override {
    std::ostream &out = GetOutputStream();
    out << "\nMedian ms over the rounds; ratio per round: median [least, greatest]\n"
        << std::left << std::setw(15) << "graph" << std::setw(14) << "phase" << std::right;
    for (const Contender &c : kContenders)
      out << std::setw(11) << c.name;
    for (const Pairing &p : kPairings)
      out << std::setw(30) << pairingName(p);
    out << '\n';
    for (const std::string &shape : shapes) {
      const auto known = byShape.find("round/" + shape);
      if (known == byShape.end() || known->second.median.empty()) {
        out << std::left << std::setw(15) << shape
            << (known == byShape.end() ? "not run\n" : "no figures: every round failed\n")
            << std::right;
        continue;
      }
      const Figures &f = known->second;
      for (const Phase &phase : kPhases) {
        out << std::left << std::setw(15) << shape << std::setw(14) << phase.name << std::right;
        for (const Contender &c : kContenders)
          out << std::setw(11) << fixed(find(f.median, timeCounter(phase.name, c.name)));
        for (const Pairing &p : kPairings) {
          const std::string key = ratioCounter(phase.name, p);
          out << std::setw(30)
              << fixed(find(f.median, key), 2) + " [" + fixed(find(f.least, key), 2) + ", " +
                     fixed(find(f.greatest, key), 2) + "]";
        }
        out << '\n';
      }
      struct BytesRow {
        const char *label;
        std::string (*counter)(const char *);
      };
      for (const BytesRow &row :
           {BytesRow{"bytes/edge", keptCounter}, BytesRow{"peak b/edge", peakCounter}}) {
        out << std::left << std::setw(15) << shape << std::setw(14) << row.label << std::right;
        for (const Contender &c : kContenders)
          out << std::setw(11) << fixed(find(f.median, row.counter(c.name)));
        out << '\n';
      }
      out << std::left << std::setw(15) << shape << f.rounds << " rounds with figures\n"
          << std::right;
    }
    for (const std::string &failure : failures)
      out << "FAILED: " << failure << '\n';
    if (labelsDiffer)
      out << "LABELS DIFFER: see above\n";
    out << std::flush;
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
  fixAllocatorSettings();

  // Each graph's edge list, once; the registered rounds refer to it.
  static std::vector<Shape> shapes;
  shapes.push_back({"random", randomGraph(1'000'000 / scale, 5'000'000 / scale, 1)});
  shapes.push_back({"path_shuffled", path(2'000'000 / scale, 2)});
  shapes.push_back({"path_in_order", path(2'000'000 / scale, std::nullopt)});
  shapes.push_back({"edgeless", withFlatArray(1'000'000 / scale, {})});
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
      ->Repetitions(1) // a fit over the sizes, not rounds
      ->RangeMultiplier(2)
      ->Range(small ? 1 << 10 : 1 << 16, small ? 1 << 13 : 1 << 22)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Complexity(benchmark::oN);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RoundsReporter reporter(names);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return labelsDiffer || !failures.empty() ? 1 : 0;
}
