#include "allocation_faults.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool armed = false;
long allocationsSeen = 0; // while armed
long failAt = 0;          // the allocation that fails while armed; 0 for none
long blocks = 0;
// The bytes of the blocks alive, as malloc counts them, and the limit on their growth.
std::size_t heapBytes = 0;
bool limited = false;
std::size_t heapLimit = 0;   // while limited, the most heapBytes may reach
std::size_t heapAtLimit = 0; // heapBytes when the limit was set
std::size_t heapPeak = 0;    // while limited, the most heapBytes reached
// Where the addresses of blocks handed out, or freed, go while recorded,
// and for freed ones what their first bytes hold.
struct Recording {
  const void **into = nullptr;
  std::int32_t *leadingInts = nullptr;
  long capacity = 0;
  long seen = 0;

  void start(const void **where, std::int32_t *leading, long room) {
    *this = {where, leading, room, 0};
  }
  long stop() {
    into = nullptr;
    return seen;
  }
  void note(void *block) {
    if (into == nullptr)
      return;
    if (seen < capacity) {
      into[seen] = block;
      // Every block malloc hands out holds at least 16 bytes.
      if (leadingInts != nullptr)
        std::memcpy(&leadingInts[seen], block, sizeof(std::int32_t));
    }
    ++seen;
  }
};
Recording allocations;
Recording frees;

} // namespace

void armAllocationFailure(long k) {
  allocationsSeen = 0;
  failAt = k;
  armed = true;
}

long disarmAllocationFailure() {
  armed = false;
  return allocationsSeen;
}

long liveBlocks() {
  return blocks;
}

void limitHeapGrowth(std::size_t bytes) {
  heapAtLimit = heapPeak = heapBytes;
  heapLimit = heapBytes + bytes;
  limited = true;
}

std::size_t unlimitHeapGrowth() {
  limited = false;
  return heapPeak - heapAtLimit;
}

void recordAllocations(const void **into, long capacity) {
  allocations.start(into, nullptr, capacity);
}

long stopRecordingAllocations() {
  return allocations.stop();
}

void recordFrees(const void **into, std::int32_t *leadingInts, long capacity) {
  frees.start(into, leadingInts, capacity);
}

long stopRecordingFrees() {
  return frees.stop();
}

void *operator new(std::size_t size) {
  if (armed && ++allocationsSeen == failAt)
    throw std::bad_alloc();
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  const std::size_t bytes = malloc_usable_size(block);
  if (limited && heapBytes + bytes > heapLimit) {
    std::free(block);
    throw std::bad_alloc();
  }
  heapBytes += bytes;
  heapPeak = std::max(heapPeak, heapBytes);
  ++blocks;
  allocations.note(block);
  return block;
}
void *operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void *block) noexcept {
  if (block != nullptr) {
    heapBytes -= malloc_usable_size(block);
    --blocks;
    frees.note(block);
  }
  std::free(block);
}
void operator delete[](void *block) noexcept {
  operator delete(block);
}
void operator delete(void *block, std::size_t) noexcept {
  operator delete(block);
}
void operator delete[](void *block, std::size_t) noexcept {
  operator delete(block);
}
// The nothrow forms fail where the others throw. The library's own forward
// to the ones above too, but memcheck replaces those, not these.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return operator new(size, std::nothrow);
}
