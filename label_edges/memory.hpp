// The heap, as the labelling in pieces keeps it small.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace label_edges {

// An allocator that maps large blocks straight from the system and unmaps them when freed, so
// that a vector growing to a larger block hands the old one back at once: tcmalloc would keep
// it resident until handBackFreeMemory(), which also hands back what the pieces reuse. Blocks
// larger than the processor's small pages reach are asked for in huge pages, so that lookups
// at random in them miss the page tables less, and fault in a few large steps.
template <class T> struct SystemBlocks {
  using value_type = T;
  static constexpr std::size_t kLarge = std::size_t{1} << 20;
  static constexpr std::size_t kHuge = std::size_t{8} << 20;

  SystemBlocks() = default;
  template <class U> SystemBlocks(const SystemBlocks<U> &) {}

  T *allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T))
      throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kLarge)
      return static_cast<T *>(::operator new(bytes));
    void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
      throw std::bad_alloc();
    if (bytes >= kHuge)
      madvise(block, bytes, MADV_HUGEPAGE);
    return static_cast<T *>(block);
  }
  void deallocate(T *block, std::size_t count) noexcept {
    if (count * sizeof(T) < kLarge)
      ::operator delete(block);
    else
      munmap(block, count * sizeof(T));
  }
  template <class U> bool operator==(const SystemBlocks<U> &) const { return true; }
  template <class U> bool operator!=(const SystemBlocks<U> &) const { return false; }
};

// An array of one entry a vertex, which may grow to the largest block of the run.
template <class T> using VertexArray = std::vector<T, SystemBlocks<T>>;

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
