// Runs a measurement in a freshly started process of its own: the benchmark
// started again with --measure, which maps the edge file, measures one
// structure and sends back what it measured. No process inherits a heap,
// or an allocator setting, that another one's history chose.
#pragma once

#include "contenders.hpp"

#include <optional>
#include <string>

// What a process gave: its measurement, or why there is none.
struct ChildResult {
  std::optional<Measurement> measurement;
  std::string failure;
};

// Starts this program as `--measure <contender> <edgeFile>` and waits for
// the figures and the labels of the graph's `vertices` vertices.
ChildResult measureInProcess(const Contender &contender, const std::string &edgeFile,
                             std::int32_t vertices);

// The started process's side: measures `contender` on the graph in
// `edgeFile` and writes the figures, then the labels, to standard output.
// Returns the exit status.
int measureAndSend(const std::string &contender, const std::string &edgeFile);
