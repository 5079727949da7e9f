// Counts what the blocks handed out by operator new cost on glibc's heap,
// between a start and a stop: the request plus an 8-byte header, rounded up
// to 16 bytes and 32 at least. That is what a fresh heap spends, whatever
// the process allocated and freed before.
#pragma once

#include <cstddef>

struct HeapCount {
  std::size_t live; // held at the stop by blocks allocated since the start
  std::size_t peak; // the most they held at once
};

void startHeapCount();
HeapCount stopHeapCount();
