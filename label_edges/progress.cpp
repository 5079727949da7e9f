#include "progress.hpp"

#include "failure.hpp"

#include <algorithm>
#include <iostream>

namespace label_edges {

void Progress::reading(std::uint64_t done, std::uint64_t total) {
  if (!onTerminal || std::max(done, total) < kLargeInput)
    return;
  large = true;
  shown = true;
  std::cerr << "\r\033[K" << programName() << ": reading, " << (done >> 20);
  if (total > 0)
    std::cerr << " of " << (total >> 20);
  std::cerr << " MiB" << std::flush;
}

void Progress::phase(const char *what) {
  if (!large)
    return;
  shown = true;
  std::cerr << "\r\033[K" << programName() << ": " << what << std::flush;
}

void Progress::clear() {
  if (shown)
    std::cerr << "\r\033[K" << std::flush;
  shown = false;
}

} // namespace label_edges
