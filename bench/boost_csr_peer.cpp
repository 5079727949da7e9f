// label_edges's C++ peer: what a user of the Boost Graph Library writes to label a text edge
// list, "v w" a line, ids any 64-bit values. The file is mapped and parsed by hand, the ids
// that occur are numbered (by a table by id when the largest is small, else by sorting them),
// both directions of every edge go into a compressed_sparse_row_graph and
// boost::connected_components labels it. Prints label_edges's four summary lines, so that
// the two answers can be compared.
//
//   boost_csr_peer FILE

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/connected_components.hpp>

#include "edge_file.hpp"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Graph =
    boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, boost::no_property,
                                       boost::no_property, std::uint32_t, std::uint32_t>;

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: boost_csr_peer FILE\n");
    return 2;
  }
  std::vector<std::uint64_t> ids = readEdgeFile(argv[1]);
  const std::uint32_t vertices = numberIds(ids);
  const std::size_t edges = ids.size() / 2;

  std::vector<std::pair<std::uint32_t, std::uint32_t>> bothWays;
  bothWays.reserve(2 * edges);
  for (std::size_t i = 0; i < edges; ++i) {
    const auto v = std::uint32_t(ids[2 * i]), w = std::uint32_t(ids[2 * i + 1]);
    bothWays.emplace_back(v, w);
    bothWays.emplace_back(w, v);
  }
  std::vector<std::uint64_t>().swap(ids);
  const Graph graph(boost::edges_are_unsorted_multi_pass, bothWays.begin(), bothWays.end(),
                    vertices);
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(bothWays);

  std::vector<std::uint32_t> component(vertices);
  const std::uint32_t components = std::uint32_t(boost::connected_components(
      graph, boost::make_iterator_property_map(component.begin(),
                                               boost::get(boost::vertex_index, graph))));
  printSummary(vertices, edges, components, component);
  return 0;
}
