/*
 * Turns a text edge list into ids, those into dense vertex numbers, and a labelling into its
 * printed summary. readEdgeFile maps the file and has readIds parse it into one flat vector,
 * entries 2i and 2i + 1 being the ends of edge i. numberIds then rewrites that vector in place,
 * which must happen before its values can index vertices.
 */
#include "edge_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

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
      // The unsigned cast turns characters below '0' into huge values, so one comparison tests
      // both ends of the digit range.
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

} // namespace

std::uint32_t numberIds(std::vector<std::uint64_t> &ids) {
  const std::uint64_t largest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  // The table then has at most 4 entries per id. It numbers ids by first appearance, the sort
  // below by rank: 7 3 7 5 becomes 0 1 0 2 here (7 < 16), but would become 2 0 2 1 there.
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

std::vector<std::uint64_t> readEdgeFile(const char *path) {
  const int fd = open(path, O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::perror(path);
    std::exit(1);
  }
  const auto size = std::size_t(status.st_size);
  // mmap rejects a length of zero, so an empty file skips it and yields no ids.
  const char *text =
      size == 0 ? nullptr
                : static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0));
  if (size != 0 && text == MAP_FAILED) {
    std::perror(path);
    std::exit(1);
  }
  return readIds(text, text + size);
}

void printSummary(std::uint32_t vertices, std::size_t edges, std::uint32_t components,
                  const std::vector<std::uint32_t> &component) {
  // Every label must be below `components`, as it indexes this vector.
  std::vector<std::uint64_t> sizes(components);
  for (const std::uint32_t c : component)
    ++sizes[c];
  const std::size_t shown = std::min<std::size_t>(10, sizes.size());
  // Only the ten largest sizes need ordering, fewer if there are fewer components.
  std::partial_sort(sizes.begin(), sizes.begin() + std::ptrdiff_t(shown), sizes.end(),
                    std::greater<>());
  std::printf("vertices %u\nedges %zu\ncomponents %u\nlargest", vertices, edges, components);
  for (std::size_t i = 0; i < shown; ++i)
    std::printf(" %llu", static_cast<unsigned long long>(sizes[i]));
  std::printf("\n");
}
