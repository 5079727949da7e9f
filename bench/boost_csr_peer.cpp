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

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Graph =
    boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, boost::no_property,
                                       boost::no_property, std::uint32_t, std::uint32_t>;

// The ids of every line "v w" from `at` to `end`, two a line; lines of '#' are skipped.
std::vector<std::uint64_t> readIds(const char *at, const char *end) {
  std::vector<std::uint64_t> ids;
  ids.reserve(std::size_t(end - at) / 6);
  while (at < end) {
    if (*at == '#') {
      while (at < end && *at != '\n')
        ++at;
      ++at;
      continue;
    }
    for (int field = 0; field < 2; ++field) {
      while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
      std::uint64_t id = 0;
      while (at < end && unsigned(*at - '0') < 10)
        id = 10 * id + std::uint64_t(*at++ - '0');
      ids.push_back(id);
    }
    while (at < end && *at != '\n')
      ++at;
    ++at;
  }
  return ids;
}

// Replaces every id by its number, 0 to the count of distinct ids less one; returns the count.
std::uint32_t numberIds(std::vector<std::uint64_t> &ids) {
  const std::uint64_t largest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  if (largest < 4 * ids.size()) { // dense enough for a table by id
    std::vector<std::uint32_t> byId(largest + 1, UINT32_MAX);
    std::uint32_t count = 0;
    for (const std::uint64_t id : ids)
      if (byId[id] == UINT32_MAX)
        byId[id] = count++;
    for (std::uint64_t &id : ids)
      id = byId[id];
    return count;
  }
  std::vector<std::uint64_t> distinct(ids);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (std::uint64_t &id : ids)
    id = std::uint64_t(std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin());
  return std::uint32_t(distinct.size());
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: boost_csr_peer FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = std::size_t(status.st_size);
  const char *text =
      size == 0 ? nullptr
                : static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (size != 0 && text == MAP_FAILED) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<std::uint64_t> ids = readIds(text, text + size);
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
  std::vector<std::uint64_t> sizes(components);
  for (const std::uint32_t c : component)
    ++sizes[c];
  const std::size_t shown = std::min<std::size_t>(10, sizes.size());
  std::partial_sort(sizes.begin(), sizes.begin() + std::ptrdiff_t(shown), sizes.end(),
                    std::greater<>());
  std::printf("vertices %u\nedges %zu\ncomponents %u\nlargest", vertices, edges, components);
  for (std::size_t i = 0; i < shown; ++i)
    std::printf(" %llu", static_cast<unsigned long long>(sizes[i]));
  std::printf("\n");
  return 0;
}
