// The heap, as the labelling in pieces keeps it small.
#pragma once

#include <cstdint>
#include <string>

namespace label_edges {

// Has large blocks go back to the system as soon as they are freed, so that what a piece took
// does not stay resident. tcmalloc keeps them until handBackFreeMemory().
void handLargeBlocksBackWhenFreed();

// Returns the heap's free pages to the system, from whichever allocator the program links.
void handBackFreeMemory();

// A budget of memory: its bytes, and SIZE as it was given, which messages echo.
struct Budget {
  std::uint64_t bytes;
  std::string given;
};

// A size in bytes as --memory takes it, rounded up to whole MiB: "37M".
std::string mebibytes(std::uint64_t bytes);

} // namespace label_edges
