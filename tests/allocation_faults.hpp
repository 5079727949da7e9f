// Replacements of the global operator new and delete, linked into the fault
// injection suite only, that fail the k-th allocation on demand, count the
// blocks alive and record the order in which blocks are handed out and
// freed. They
// live in a file of their own so that no caller sees their bodies.
#pragma once

#include <cstddef>
#include <cstdint>

// Counts the allocations from now on; the k-th fails with std::bad_alloc
// (none for k = 0).
void armAllocationFailure(long k);
// Stops counting and returns how many allocations were asked for since the
// arming, the failed one included.
long disarmAllocationFailure();
// Blocks handed out by operator new and not yet deleted.
long liveBlocks();
// From now on, an allocation that would take the bytes handed out and not yet deleted more
// than `bytes` past what they are now fails with std::bad_alloc, as under a limit on the heap.
void limitHeapGrowth(std::size_t bytes);
// Lifts the limit and returns the most the heap grew past its level when it was set.
std::size_t unlimitHeapGrowth();
// Records the address of each block handed out from now on, in order, into
// `blocks`, up to `capacity` of them.
void recordAllocations(const void **blocks, long capacity);
// Stops recording and returns how many blocks were asked for since it began,
// at most `capacity` of them recorded.
long stopRecordingAllocations();
// Records the address of each block freed from now on, in order, into
// `blocks`, and the 32-bit integer its first bytes hold as it goes into
// `leadingInts` (a cell's id), up to `capacity` of them.
void recordFrees(const void **blocks, std::int32_t *leadingInts, long capacity);
// Stops recording and returns how many blocks were freed since it began.
long stopRecordingFrees();
