// The replacements of the global operator new and delete behind
// heap_counting.hpp. Outside a count they cost a test and a branch.
#include "heap_counting.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
std::size_t liveBytes = 0;
std::size_t peakBytes = 0;

std::size_t blockBytes(std::size_t request) {
  return std::max<std::size_t>(32, (request + 8 + 15) & ~std::size_t{15});
}

} // namespace

void startHeapCount() {
  liveBytes = peakBytes = 0;
  counting = true;
}

HeapCount stopHeapCount() {
  counting = false;
  return {liveBytes, peakBytes};
}

void *operator new(std::size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  if (counting) {
    liveBytes += blockBytes(size);
    peakBytes = std::max(peakBytes, liveBytes);
  }
  return block;
}

void operator delete(void *block, std::size_t size) noexcept {
  if (counting)
    liveBytes -= blockBytes(size);
  std::free(block);
}

// Builds free through sized deletes (vectors that grow); an unsized one
// while counting (delete[] of a scratch array) takes the block's actual
// size, which for a block large enough to be mapped on its own is rounded
// to a page: the count is then off by less than a page per such block.
void operator delete(void *block) noexcept {
  if (counting && block != nullptr)
    liveBytes -= malloc_usable_size(block) + sizeof(std::size_t);
  std::free(block);
}
