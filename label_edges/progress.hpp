// How far a run has come, told on standard error.
#pragma once

#include <cstdint>

namespace label_edges {

// Tells, on standard error when it is a terminal and the input is large, how far the run has
// come; clears what it wrote before any other line, and when it goes.
class Progress {
public:
  explicit Progress(bool terminal) : onTerminal(terminal) {}
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress() { clear(); }

  // `done` of `total` bytes of the files read; a total of 0 is not known.
  void reading(std::uint64_t done, std::uint64_t total);
  // The phase the run is in, once the input showed to be large.
  void phase(const char *what);
  void clear();

  // Input this large shows progress.
  static constexpr std::uint64_t kLargeInput = std::uint64_t{64} << 20;

private:
  const bool onTerminal;
  bool large = false; // the input is, and its progress shows
  bool shown = false; // the line holds progress now
};

} // namespace label_edges
