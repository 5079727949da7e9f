// How far a run has come, told on standard error.
#pragma once

#include <cstdint>
#include <string>

namespace label_edges {

// Tells on standard error how far the run has come: where it is a terminal and the input is
// large, on a line of its own that it clears before any other line and when it goes; and,
// where asked for, on every terminal or not, as lines of their own where it is not one.
class Progress {
public:
  enum class Shown { never, onALargeInput, always };
  Progress(Shown when, bool terminal) : shownWhen(when), onTerminal(terminal) {}
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress() { clear(); }

  // `done` of `total` bytes of the files read, a total of 0 not known, and `edges` read.
  void reading(std::uint64_t done, std::uint64_t total, std::int64_t edges);
  // The phase the run is in, and how many of what it has before it.
  void phase(const char *what, std::int64_t count, const char *of);
  void clear();

  // Input this large shows progress on a terminal.
  static constexpr std::uint64_t kLargeInput = std::uint64_t{64} << 20;

private:
  const Shown shownWhen;
  const bool onTerminal;
  bool showing = false; // the input is large enough, or progress was asked for
  bool shown = false;   // the terminal's line holds progress now

  void show(const std::string &line);
};

} // namespace label_edges
