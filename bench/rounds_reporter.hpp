// The console of the benchmark: a line per round, then the rounds' figures
// side by side.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// What went wrong in a run: rounds that gave no figures, labels that
// differ. Kept by main, written by the rounds, reported at the end.
struct RunRecord {
  std::vector<std::string> failures;
  bool labelsDiffer = false;
  bool ok() const { return failures.empty() && !labelsDiffer; }
};

// The names of the counters a round sets.
std::string timeCounter(const char *phase, const char *who);
std::string ratioCounter(const char *phase, const std::string &pairing);
std::string keptCounter(const char *who);
std::string peakCounter(const char *who);
std::string labelPeakCounter(const char *who);
std::string copiedCounter(const char *who);

// A line per round with each structure's label time and the round's label
// ratios, the size sweep, then for every graph the median time of every
// phase for each structure, and the median, least and greatest ratio of
// each pairing over the rounds. With a single round, that round's figures.
// Every counter of every round is in the Google Benchmark file output
// (--benchmark_out) as well.
class RoundsReporter : public benchmark::BenchmarkReporter {
public:
  RoundsReporter(std::vector<std::string> shapeNames, const RunRecord &record);

  bool ReportContext(const Context &context) override;
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

private:
  struct Figures {
    std::map<std::string, double> median, least, greatest;
    int rounds = 0; // that gave figures
  };
  std::map<std::string, Figures> byShape;
  std::vector<std::string> shapes;
  const RunRecord &record;

  void printRound(const Run &run);
  void reportSweep(const Run &run);
  void printShape(const std::string &shape, const Figures &f);
};
