// Builds, labels and destroys large graphs several ways (see contenders.cpp),
// each labelled by its own library's search, and reports the ratios of ours
// to the peers and to ours without look-ahead.
//
// Every structure runs in a freshly started process of its own (this
// program again, with --measure), which maps its graph's edge file, so none
// inherits a heap another one left; no allocator setting is changed, as in
// a user's program. One repetition is one round: each structure once, in
// the order of contenders() in odd rounds, the reverse in even ones. Each
// round gives every ratio for every phase; the run ends with tables of
// median times and of the median, least and greatest round ratio, then the
// memory the copy of the lists took on each graph against its stated bound.
// It exits non-zero if any structure's labels differ from ours, or if any
// round failed.
//
//   labelling_bench [--small] [Google Benchmark flags]
//   labelling_bench --text FOLDER [WORD_LIST]
//
// --small shrinks every graph a hundredfold, to check that the benchmark
// still works. --text writes the random graph and the word graph (from
// WORD_LIST, kWordList by default) as text edge lists, in the order found
// and shuffled, for label_edges and its peers to read, and measures nothing. The word graph is
// built from kWordList when it is there (Debian's wamerican-insane) and left out otherwise.

#include "child_process.hpp"
#include "contenders.hpp"
#include "edge_lists.hpp"
#include "rounds_reporter.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kWordList = "/usr/share/dict/american-english-insane";

struct Shape {
  std::string name;
  EdgeList list;
  std::string file; // where the measuring processes read it from
  int roundsRun = 0;
};

// One round on one graph: every structure in a process of its own, the
// times and ratios as counters, the labels compared with ours.
void runRound(benchmark::State &state, Shape &shape, RunRecord &record) {
  const std::vector<Contender> &all = contenders();
  for (auto _ : state) {
    const auto roundStart = Clock::now();
    const int round = ++shape.roundsRun;
    const bool forward = round % 2 == 1;
    std::vector<Measurement> measured(all.size());
    for (std::size_t turn = 0; turn < all.size(); ++turn) {
      const std::size_t i = forward ? turn : all.size() - 1 - turn;
      ChildResult result = measureInProcess(all[i], shape.file, shape.list.vertices);
      if (!result.measurement) {
        const std::string failure = shape.name + " round " + std::to_string(round) + ": " +
                                    all[i].name + "'s process " + result.failure;
        record.failures.push_back(failure);
        state.SkipWithError(failure.c_str());
        return;
      }
      measured[i] = std::move(*result.measurement);
    }
    const Measurement &reference = measured.front();
    const double edges = static_cast<double>(shape.list.edges());
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Figures &f = measured[i].figures;
      if (f.components != reference.figures.components || measured[i].labels != reference.labels) {
        record.labelsDiffer = true;
        std::cout << shape.name << ": " << all[i].name << "'s labels differ from "
                  << all.front().name << "'s" << std::endl;
      }
      for (const Phase &phase : phases())
        state.counters[timeCounter(phase.name, all[i].name)] = phase.ms(f);
      state.counters[copiedCounter(all[i].name)] = f.copied;
      if (edges > 0) {
        state.counters[keptCounter(all[i].name)] = f.keptBytes / edges;
        state.counters[peakCounter(all[i].name)] = f.peakBytes / edges;
        state.counters[labelPeakCounter(all[i].name)] = f.labelPeakBytes / edges;
      }
    }
    for (const Pairing &p : pairings())
      for (const Phase &phase : phases())
        state.counters[ratioCounter(phase.name, pairingName(p))] =
            phase.ms(measured[p.ours].figures) / phase.ms(measured[p.peer].figures);
    state.counters["components"] = reference.figures.components;
    state.counters["forward"] = forward ? 1 : 0;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - roundStart).count());
  }
}

// Labelling random graphs of growing size at an average degree of 10, for
// the complexity fit over vertices plus cells. Only ours, built edge by
// edge, in this process.
void labelSweep(benchmark::State &state) {
  const auto vertices = static_cast<std::int32_t>(state.range(0));
  const EdgeList list = randomGraph(vertices, 5 * std::int64_t{vertices}, 7);
  const auto label = oursLabelling(list);
  for (auto _ : state)
    state.SetIterationTime(label() / 1e3);
  state.SetComplexityN(std::int64_t{vertices} + 2 * list.edges());
}

double least(const std::vector<double> &values) {
  return *std::min_element(values.begin(), values.end());
}
double greatest(const std::vector<double> &values) {
  return *std::max_element(values.begin(), values.end());
}

// The copy's memory on every graph, built both ways of adding cells, as
// measured and as its bound states it.
void reportCopyMemory(const std::deque<Shape> &shapes) {
  std::cout << "\nThe copy of the lists, MB: measured peak / stated bound\n"
            << std::left << std::setw(16) << "graph" << std::right << std::setw(24) << "addEdge"
            << std::setw(24) << "addAdj both ways" << '\n';
  const auto cell = [](double bytes, double bound) {
    if (bound == 0)
      return std::string("no copy");
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << bytes / 1e6 << " / " << bound / 1e6 << " ("
         << std::setprecision(2) << bytes / bound << ")";
    return text.str();
  };
  for (const Shape &shape : shapes) {
    const CopyMemory m = copyMemory(shape.list);
    std::cout << std::left << std::setw(16) << shape.name << std::right << std::setw(24)
              << cell(m.addEdgeBytes, m.addEdgeBound) << std::setw(24)
              << cell(m.addAdjBytes, m.addAdjBound) << '\n';
  }
  std::cout << std::flush;
}

// A folder of its own for the edge files, removed with them at the end.
class EdgeFiles {
  std::string folder;
  std::vector<std::string> files;

public:
  EdgeFiles() {
    std::string pattern = "/tmp/labelling_bench.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
      folder = pattern;
  }
  EdgeFiles(const EdgeFiles &) = delete;
  EdgeFiles &operator=(const EdgeFiles &) = delete;
  ~EdgeFiles() {
    for (const std::string &file : files)
      std::remove(file.c_str());
    if (!folder.empty())
      rmdir(folder.c_str());
  }
  // Writes `list` as `name`; returns its path, or nothing when it could not.
  std::optional<std::string> write(const std::string &name, const EdgeList &list) {
    if (folder.empty())
      return std::nullopt;
    files.push_back(folder + "/" + name);
    if (!writeEdgeFile(list, files.back()))
      return std::nullopt;
    return files.back();
  }
};

// Writes `list` as one "v w" line an edge into folder/name.txt.
bool writeText(const std::string &folder, const char *name, const EdgeList &list) {
  const std::string path = folder + "/" + name + ".txt";
  std::FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr)
    return false;
  bool ok = true;
  for (std::size_t i = 0; ok && i + 1 < list.flat.size(); i += 2)
    ok = std::fprintf(file, "%d %d\n", list.flat[i], list.flat[i + 1]) > 0;
  ok = std::fclose(file) == 0 && ok;
  std::cout << path << ": " << list.vertices << " vertices, " << list.edges() << " edges"
            << std::endl;
  return ok;
}

int writeTextEdgeLists(const std::string &folder, const std::string &wordList) {
  const std::optional<EdgeList> words = wordGraph(wordList, 1);
  if (!words) {
    std::cerr << "cannot read the word list " << wordList << std::endl;
    return 1;
  }
  const bool ok = writeText(folder, "random", randomGraph(1'000'000, 5'000'000, 1)) &&
                  writeText(folder, "words", *words) &&
                  writeText(folder, "words_shuffled", shuffled(*words, 6));
  if (!ok)
    std::cerr << "cannot write the edge lists into " << folder << std::endl;
  return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "--measure") == 0)
    return measureAndSend(argv[2], argv[3]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--text") == 0)
    return writeTextEdgeLists(argv[2], argc == 4 ? argv[3] : kWordList);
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

  // Each graph's edge list, once; the registered rounds refer to it, so it
  // lives in a deque, which never moves what it holds.
  std::deque<Shape> shapes;
  const auto add = [&shapes](const char *name, EdgeList list) {
    shapes.push_back({name, std::move(list), {}});
  };
  add("random", randomGraph(1'000'000 / scale, 5'000'000 / scale, 1));
  add("rmat", rmatGraph(small ? 13 : 20, 8, 3));
  add("path_shuffled", path(2'000'000 / scale, 2));
  add("path_in_order", path(2'000'000 / scale, std::nullopt));
  add("edgeless", EdgeList{1'000'000 / scale, {}});
  add("dense", randomGraph(4'000 / (small ? 10 : 1), 4'000'000 / scale, 4));
  add("grouped", groupedGraph(60'000 / scale, 550'000 / scale, 120, 5));
  if (std::optional<EdgeList> words = wordGraph(kWordList, small ? 100 : 1)) {
    add("words_shuffled", shuffled(*words, 6));
    add("words", std::move(*words));
  } else {
    std::cout << kWordList << " is not there (Debian: wamerican-insane): no word graph"
              << std::endl;
  }
  EdgeFiles files;
  for (Shape &shape : shapes) {
    const std::optional<std::string> file = files.write(shape.name, shape.list);
    if (!file) {
      std::cerr << "cannot write the edge file of " << shape.name << std::endl;
      return 1;
    }
    shape.file = *file;
  }
  RunRecord record;
  std::vector<std::string> names;
  for (Shape &shape : shapes) {
    names.push_back(shape.name);
    benchmark::RegisterBenchmark(
        ("round/" + shape.name).c_str(),
        [&shape, &record](benchmark::State &state) { runRound(state, shape, record); })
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
  RoundsReporter reporter(names, record);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reportCopyMemory(shapes);
  return record.ok() ? 0 : 1;
}
