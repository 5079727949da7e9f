/*
 * Turns benchmark results into console text. Each batch the library hands over is printed round by
 * round, while its summary figures are filed by benchmark name; once the batches are over,
 * Finalize lays them out as a table in the order of the shape names given at construction. The
 * counter name functions build the keys under which figures are stored and looked up, so a change
 * of spelling must reach whatever sets those counters. The run record is held by reference and
 * read only at the end, so it must outlive the reporter.
 */
#include "rounds_reporter.hpp"

#include "contenders.hpp"

#include <cmath>
#include <iomanip>
#include <sstream>
#include <utility>

namespace {

// NaN stands for a figure that is missing and prints as a dash; fixed(3.14159, 2) gives "3.14".
std::string fixed(double value, int precision = 1) {
  if (std::isnan(value))
    return "-";
  std::ostringstream out;
  out << std::fixed << std::setprecision(precision) << value;
  return out.str();
}

// Yields NaN for an absent key, which fixed then shows as "-", so a gap in the figures leaves the
// table's columns aligned.
double find(const std::map<std::string, double> &in, const std::string &key) {
  const auto found = in.find(key);
  return found == in.end() ? std::nan("") : found->second;
}

} // namespace

std::string timeCounter(const char *phase, const char *who) {
  return std::string(who) + " " + phase + " ms";
}
std::string ratioCounter(const char *phase, const std::string &pairing) {
  return std::string(phase) + " " + pairing;
}
std::string keptCounter(const char *who) {
  return std::string(who) + " bytes/edge";
}
std::string peakCounter(const char *who) {
  return std::string(who) + " peak bytes/edge";
}
std::string labelPeakCounter(const char *who) {
  return std::string(who) + " label peak bytes/edge";
}
std::string copiedCounter(const char *who) {
  return std::string(who) + " copied";
}

RoundsReporter::RoundsReporter(std::vector<std::string> shapeNames, const RunRecord &runRecord)
    : shapes(std::move(shapeNames)), record(runRecord) {}

// In place of the library's own context lines. Among those is a warning
// that Debian's Google Benchmark was built as DEBUG: it concerns the
// library's bookkeeping between rounds, not these figures, which the
// children measure with their own clock.
bool RoundsReporter::ReportContext(const Context &context) {
  std::ostream &out = GetOutputStream();
  out << context.executable_name << ": " << context.cpu_info.num_cpus << " CPUs";
  if (!context.cpu_info.load_avg.empty()) {
    out << ", load average";
    for (double load : context.cpu_info.load_avg)
      out << ' ' << fixed(load, 2);
  }
  out << "\nEach structure is built, labelled and destroyed in a freshly started process of "
         "its own; one round runs each once.\n"
      << std::endl;
  // False would make the library skip the benchmarks.
  return true;
}

void RoundsReporter::printRound(const Run &run) {
  std::ostream &out = GetOutputStream();
  const auto &c = run.counters;
  // substr(6) drops the "round/" that Finalize puts back for its lookup, and throws on a name
  // shorter than six characters. The repetition index counts from zero.
  out << std::left << std::setw(15) << run.run_name.function_name.substr(6) << " round "
      << run.repetition_index + 1 << (c.at("forward").value != 0 ? "  forward " : "  reverse ")
      << " label ms:" << std::right;
  // at() throws on a missing counter, so a round that reports no error must have set the label
  // time of every contender, the label ratio of every pairing, and "forward".
  for (const Contender &who : contenders())
    out << "  " << who.name << ' ' << fixed(c.at(timeCounter("label", who.name)).value);
  out << "   ratios:";
  for (const Pairing &p : pairings())
    out << "  " << pairingName(p) << ' '
        << fixed(c.at(ratioCounter("label", pairingName(p))).value, 2);
  out << std::endl;
}

void RoundsReporter::reportSweep(const Run &run) {
  std::ostream &out = GetOutputStream();
  // The RMS arrives as a fraction, so 0.04 prints as 4 %. For a measured size, milliseconds times
  // 1e6 are nanoseconds: 2 ms at a complexity of 1,000,000 is 2.0 ns each. Other aggregates, such
  // as the fitted coefficient, print nothing.
  if (run.report_rms)
    out << "label_sweep: a fit linear in vertices plus cells misses by "
        << fixed(run.GetAdjustedRealTime() * 100, 0) << " % (RMS)" << std::endl;
  else if (run.run_type == Run::RT_Iteration)
    out << run.benchmark_name() << ": " << fixed(run.GetAdjustedRealTime(), 2) << " ms, "
        << fixed(run.GetAdjustedRealTime() * 1e6 / static_cast<double>(run.complexity_n), 1)
        << " ns per vertex or cell" << std::endl;
}

void RoundsReporter::ReportRuns(const std::vector<Run> &runs) {
  std::ostream &out = GetOutputStream();
  for (const Run &run : runs) {
    const std::string &name = run.run_name.function_name;
    if (run.error_occurred) {
      out << run.benchmark_name() << ": " << run.error_message << std::endl;
      // The empty entry lets Finalize tell this shape from one that was not run.
      byShape[name]; // ran, without figures this time
      continue;
    }
    // Matches the prefix only, and keeps the sweep out of the per-shape figures.
    if (name.rfind("label_sweep", 0) == 0) {
      reportSweep(run);
      continue;
    }
    Figures &figures = byShape[name];
    // The library computes no aggregates for a single repetition, so that run itself has to supply
    // the figures.
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (run.run_type == Run::RT_Iteration) {
      printRound(run);
      ++figures.rounds;
    }
    // Stays null for runs that give the table nothing: single rounds among several, and aggregates
    // such as the mean. "least" and "greatest" are not built into the library, so the benchmarks
    // must register them under these names.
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
    // One round is its own median and extremes, so a ratio of 1.25 shows as 1.25 [1.25, 1.25].
    if (single)
      figures.least = figures.greatest = figures.median;
  }
}

void RoundsReporter::printShape(const std::string &shape, const Figures &f) {
  std::ostream &out = GetOutputStream();
  for (const Phase &phase : phases()) {
    out << std::left << std::setw(15) << shape << std::setw(14) << phase.name << std::right;
    for (const Contender &c : contenders())
      out << std::setw(15) << fixed(find(f.median, timeCounter(phase.name, c.name)));
    for (const Pairing &p : pairings()) {
      const std::string key = ratioCounter(phase.name, pairingName(p));
      // The cell is joined into one string first because setw pads only the next item written. The
      // widths here must match the headings in Finalize.
      out << std::setw(34)
          << fixed(find(f.median, key), 2) + " [" + fixed(find(f.least, key), 2) + ", " +
                 fixed(find(f.greatest, key), 2) + "]";
    }
    out << '\n';
  }
  // Pairs a row's label with the function that builds its counter key, so one loop serves all four
  // rows.
  struct BytesRow {
    const char *label;
    std::string (*counter)(const char *);
  };
  for (const BytesRow &row :
       {BytesRow{"bytes/edge", keptCounter}, BytesRow{"peak b/edge", peakCounter},
        BytesRow{"label b/edge", labelPeakCounter}, BytesRow{"copied 1/0", copiedCounter}}) {
    out << std::left << std::setw(15) << shape << std::setw(14) << row.label << std::right;
    for (const Contender &c : contenders())
      out << std::setw(15) << fixed(find(f.median, row.counter(c.name)));
    out << '\n';
  }
  out << std::left << std::setw(15) << shape << f.rounds << " rounds with figures\n" << std::right;
}

void RoundsReporter::Finalize() {
  std::ostream &out = GetOutputStream();
  out << "\nMedian ms over the rounds; ratio per round: median [least, greatest]\n"
      << std::left << std::setw(15) << "graph" << std::setw(14) << "phase" << std::right;
  for (const Contender &c : contenders())
    out << std::setw(15) << c.name;
  for (const Pairing &p : pairings())
    out << std::setw(34) << pairingName(p);
  out << '\n';
  for (const std::string &shape : shapes) {
    // Looks up without inserting, since operator[] would make a shape that never ran look like one
    // that failed.
    const auto known = byShape.find("round/" + shape);
    if (known == byShape.end() || known->second.median.empty()) {
      out << std::left << std::setw(15) << shape
          << (known == byShape.end() ? "not run\n" : "no figures: every round failed\n")
          << std::right;
      continue;
    }
    printShape(shape, known->second);
  }
  for (const std::string &failure : record.failures)
    out << "FAILED: " << failure << '\n';
  if (record.labelsDiffer)
    out << "LABELS DIFFER: see above\n";
  out << std::flush;
}
