// Replacements of the global operator new and delete, linked into the fault
// injection suite only, that fail the k-th allocation on demand and count
// the blocks alive. They live in a file of their own so that no caller sees
// their bodies.
#pragma once

// Counts the allocations from now on; the k-th fails with std::bad_alloc
// (none for k = 0).
void armAllocationFailure(long k);
// Stops counting and returns how many allocations were asked for since the
// arming, the failed one included.
long disarmAllocationFailure();
// Blocks handed out by operator new and not yet deleted.
long liveBlocks();
