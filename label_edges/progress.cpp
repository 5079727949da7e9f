/*
 * Writes progress to standard error, where reading() decides from the sizes whether progress shows
 * and phase() follows its last decision, staying silent before the first.
 */
#include "progress.hpp"

#include "failure.hpp"

#include <algorithm>
#include <iostream>

namespace label_edges {

void Progress::reading(std::uint64_t done, std::uint64_t total, std::int64_t edges) {
  // With `total` 0 the bytes done decide, so showing can start midway.
  showing = shownWhen == Shown::always ||
            (shownWhen == Shown::onALargeInput && std::max(done, total) >= kLargeInput);
  if (!showing)
    return;
  std::string line = "reading, " + std::to_string(done >> 20);
  // Capping `done` at `total` keeps the percentage within 100.
  if (total > 0)
    line += " of " + std::to_string(total >> 20) + " MiB, " +
            std::to_string(100 * std::min(done, total) / total) + " %";
  else
    line += " MiB";
  show(line + ", " + std::to_string(edges) + " edges");
}

void Progress::phase(const char *what, std::int64_t count, const char *of) {
  if (showing)
    show(std::string(what) + ", " + std::to_string(count) + " " + of);
}

void Progress::show(const std::string &line) {
  if (onTerminal) {
    shown = true;
    // Returns to the line's start and erases it, so a shorter line leaves no remnants.
    std::cerr << "\r\033[K" << programName() << ": " << line << std::flush;
  } else {
    std::cerr << programName() << ": " << line << std::endl;
  }
}

void Progress::clear() {
  if (shown)
    std::cerr << "\r\033[K" << std::flush;
  shown = false;
}

} // namespace label_edges
