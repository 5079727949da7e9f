// Builds, labels and destroys large graphs several ways (see contenders.cpp),
// each labelled by its own library's search, and reports the ratios of ours
// to the peers and to ours without look-ahead.
//
// Every structure runs in a child process of its own, forked from a parent
// that holds only the edge lists, with the allocator's thresholds fixed, so
// none inherits a heap or a setting another one left. One repetition is one
// round: each structure once, in the order of contenders() in odd rounds,
// the reverse in even ones. Each round gives every ratio for every phase;
// the run ends with tables of median times and of the median, least and
// greatest round ratio. It exits non-zero if any structure's labels differ
// from ours, or if any round failed.
//
//   labelling_bench [--small] [Google Benchmark flags]
//
// --small shrinks every graph a hundredfold, to check that the benchmark
// still works.

#include "child_process.hpp"
#include "contenders.hpp"
#include "edge_lists.hpp"
#include "rounds_reporter.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// glibc's defaults for when a block is mapped on its own and when free
// memory goes back to the kernel, fixed: left alone, glibc raises both as
// the process frees mapped blocks, so a child would start from settings its
// parent's history chose. Called once, before any edge list is made.
void fixAllocatorSettings() {
  constexpr int kDefaultThreshold = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
  mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
}

struct Shape {
  std::string name;
  EdgeList list;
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
      ChildResult result = measureInChild(all[i], shape.list);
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
    const double edges = static_cast<double>(shape.list.edges.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Figures &f = measured[i].figures;
      if (f.components != reference.figures.components || measured[i].labels != reference.labels) {
        record.labelsDiffer = true;
        std::cout << shape.name << ": " << all[i].name << "'s labels differ from "
                  << all.front().name << "'s" << std::endl;
      }
      for (const Phase &phase : phases())
        state.counters[timeCounter(phase.name, all[i].name)] = phase.ms(f);
      if (edges > 0) {
        state.counters[keptCounter(all[i].name)] = f.keptBytes / edges;
        state.counters[peakCounter(all[i].name)] = f.peakBytes / edges;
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
  state.SetComplexityN(std::int64_t{vertices} + 2 * static_cast<std::int64_t>(list.edges.size()));
}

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

  // Each graph's edge list, once; the registered rounds refer to it, so it
  // lives in a deque, which never moves what it holds.
  std::deque<Shape> shapes;
  shapes.push_back({"random", randomGraph(1'000'000 / scale, 5'000'000 / scale, 1)});
  shapes.push_back({"rmat", rmatGraph(small ? 13 : 20, 8, 3)});
  shapes.push_back({"path_shuffled", path(2'000'000 / scale, 2)});
  shapes.push_back({"path_in_order", path(2'000'000 / scale, std::nullopt)});
  shapes.push_back({"edgeless", withFlatArray(1'000'000 / scale, {})});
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
  return record.ok() ? 0 : 1;
}
