// label_edges's floor: the Boost program's reading and numbering of the edge list, then a
// plain union-find over the edges (union by size, path halving), the least work a labelling
// of the same parse can do. Prints label_edges's four summary lines.
//
//   union_find_peer FILE

#include "edge_file.hpp"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The root of v's set; halves the path to it on the way.
std::uint32_t rootOf(std::vector<std::uint32_t> &parent, std::uint32_t v) {
  while (parent[v] != v) {
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: union_find_peer FILE\n");
    return 2;
  }
  std::vector<std::uint64_t> ids = readEdgeFile(argv[1]);
  const std::uint32_t vertices = numberIds(ids);
  const std::size_t edges = ids.size() / 2;
  std::vector<std::uint32_t> parent(vertices), size(vertices, 1);
  for (std::uint32_t v = 0; v < vertices; ++v)
    parent[v] = v;
  for (std::size_t i = 0; i < edges; ++i) {
    std::uint32_t v = rootOf(parent, std::uint32_t(ids[2 * i]));
    std::uint32_t w = rootOf(parent, std::uint32_t(ids[2 * i + 1]));
    if (v == w)
      continue;
    if (size[v] < size[w])
      std::swap(v, w);
    parent[w] = v;
    size[v] += size[w];
  }
  std::vector<std::uint32_t> component(vertices), numberOfRoot(vertices, UINT32_MAX);
  std::uint32_t components = 0;
  for (std::uint32_t v = 0; v < vertices; ++v) {
    std::uint32_t &number = numberOfRoot[rootOf(parent, v)];
    if (number == UINT32_MAX)
      number = components++;
    component[v] = number;
  }
  printSummary(vertices, edges, components, component);
  return 0;
}
