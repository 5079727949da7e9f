/*
 * Returns freed heap memory to the system through the allocator compiled in, and formats sizes.
 */
#include "memory.hpp"

#include <malloc.h>
#ifdef LABEL_EDGES_TCMALLOC
#include <gperftools/malloc_extension_c.h>
#endif

namespace label_edges {

void handLargeBlocksBackWhenFreed() {
#ifndef LABEL_EDGES_TCMALLOC
  // Setting this also stops glibc raising the threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void handBackFreeMemory() {
#ifdef LABEL_EDGES_TCMALLOC
  MallocExtension_ReleaseFreeMemory();
#else
  malloc_trim(0);
#endif
}

std::string mebibytes(std::uint64_t bytes) {
  // Rounds up: 1 byte gives "1M", 0 gives "0M".
  return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + "M";
}

} // namespace label_edges
