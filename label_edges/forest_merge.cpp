/*
 * Numbers a forest's components in the order in which their earliest vertices occur, and writes
 * out the trees of a range of vertices as bytes. Both work from the forest's arrays by vertex
 * number and leave the forest unchanged.
 */
#include "forest_merge.hpp"

#include <algorithm>

namespace label_edges {

std::vector<std::int32_t> componentsOfRoots(const Forest &forest, std::int32_t &components) {
  std::vector<std::uint64_t> firstOfRoot(forest.root.size(), UINT64_MAX);
  for (std::size_t v = 0; v < forest.root.size(); ++v) {
    std::uint64_t &first = firstOfRoot[static_cast<std::size_t>(forest.root[v])];
    // With roots {0, 0, 2} and first occurrences {5, 1, 3}, root 0 gets 1 and root 2 gets 3, so
    // the result is {0, -1, 1}.
    first = std::min(first, forest.firstOccurrence[v]);
  }
  std::vector<std::int32_t> roots;
  for (std::size_t v = 0; v < forest.root.size(); ++v)
    if (firstOfRoot[v] != UINT64_MAX)
      roots.push_back(static_cast<std::int32_t>(v));
  std::sort(roots.begin(), roots.end(), [&firstOfRoot](std::int32_t a, std::int32_t b) {
    return firstOfRoot[static_cast<std::size_t>(a)] < firstOfRoot[static_cast<std::size_t>(b)];
  });
  // Swapping frees the memory, which clear() would keep, before the next array is made.
  std::vector<std::uint64_t>().swap(firstOfRoot);
  std::vector<std::int32_t> componentOfRoot(forest.root.size(), -1);
  components = 0;
  for (const std::int32_t root : roots)
    componentOfRoot[static_cast<std::size_t>(root)] = components++;
  return componentOfRoot;
}

std::string treesOf(const Forest &forest, std::size_t first, std::size_t last) {
  std::string bytes((last - first) * kTreeBytes, '\0');
  char *at = bytes.data();
  for (std::size_t v = first; v < last; ++v, at += kTreeBytes) {
    std::memcpy(at, &forest.firstOccurrence[v], sizeof forest.firstOccurrence[v]);
    std::memcpy(at + sizeof forest.firstOccurrence[v], &forest.root[v], sizeof forest.root[v]);
  }
  return bytes;
}

} // namespace label_edges
