#include "allocation_faults.hpp"

#include <cstdlib>
#include <new>

namespace {

bool armed = false;
long allocationsSeen = 0; // while armed
long failAt = 0;          // the allocation that fails while armed; 0 for none
long blocks = 0;
const void **recording = nullptr; // where block addresses go, when recording
long recordCapacity = 0;
long recorded = 0;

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

void recordAllocations(const void **into, long capacity) {
  recorded = 0;
  recordCapacity = capacity;
  recording = into;
}

long stopRecordingAllocations() {
  recording = nullptr;
  return recorded;
}

void *operator new(std::size_t size) {
  if (armed && ++allocationsSeen == failAt)
    throw std::bad_alloc();
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  ++blocks;
  if (recording != nullptr && recorded < recordCapacity)
    recording[recorded] = block;
  if (recording != nullptr)
    ++recorded;
  return block;
}
void *operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void *block) noexcept {
  if (block != nullptr)
    --blocks;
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
