// Writes a large random edge list to standard output, as text, for label_edges and its peers
// to read, from a file or a pipe.
//
//   generate_edges [--scatter [--wide]] VERTICES EDGES CLASSES [SEED]
//   generate_edges [--scatter [--wide]] --rmat VERTICES EDGES [SEED]
//
// The first form writes EDGES lines "v w", each joining two vertices drawn at random from the
// same one of CLASSES classes (the ids equal modulo CLASSES), CLASSES * (VERTICES / CLASSES)
// vertices in all. With some tens of edges a vertex, the graph has exactly CLASSES components
// of VERTICES / CLASSES vertices each and every vertex occurs, which the labelling's summary is
// checked against. The second draws each edge by R-MAT (0.57, 0.19, 0.19, 0.05) over VERTICES,
// a power of two, the ids scrambled so that the large lists are spread over them.
// --scatter writes each id v < 2^40 as its image under a fixed one-to-one map onto
// [0, 2^40): the same graph, with ids a table by id cannot hold; with --wide, onto [0, 2^63),
// the whole range of ids.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// splitmix64: a fast generator whose every output is a well-mixed 64-bit word.
std::uint64_t nextWord(std::uint64_t &state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// A one-to-one map of [0, 2^bits) onto itself that spreads neighbouring values: an odd
// multiplier and a shift-xor, each invertible modulo 2^bits.
std::uint64_t scramble(std::uint64_t v, unsigned bits) {
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  v = (v * 0x9E3779B97F4A7C15u) & mask;
  v ^= v >> (bits / 2 + 1);
  return (v * 0xD6E8FEB86659FD93u) & mask;
}

// One R-MAT vertex pair over 2^scale vertices.
void rmatPair(std::uint64_t &state, unsigned scale, std::uint64_t &v, std::uint64_t &w) {
  v = w = 0;
  for (unsigned bit = 0; bit < scale; ++bit) {
    const double r = double(nextWord(state) >> 11) / double(std::uint64_t{1} << 53);
    const unsigned quadrant = r < 0.57 ? 0 : r < 0.76 ? 1 : r < 0.95 ? 2 : 3;
    v = 2 * v + (quadrant >> 1);
    w = 2 * w + (quadrant & 1);
  }
  v = scramble(v, scale);
  w = scramble(w, scale);
}

int usage() {
  std::fprintf(stderr, "usage: generate_edges [--scatter [--wide]] VERTICES EDGES CLASSES [SEED]\n"
                       "       generate_edges [--scatter [--wide]] --rmat VERTICES EDGES [SEED]\n");
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  bool scatter = false, wide = false, rmat = false;
  for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
    if (std::strcmp(argv[1], "--scatter") == 0)
      scatter = true;
    else if (std::strcmp(argv[1], "--wide") == 0)
      wide = true;
    else if (std::strcmp(argv[1], "--rmat") == 0)
      rmat = true;
    else
      return usage();
  }
  if (wide && !scatter)
    return usage();
  const int counts = rmat ? 2 : 3;
  if (argc < 1 + counts || argc > 2 + counts)
    return usage();
  const std::uint64_t vertices = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t edges = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t classes = rmat ? 1 : std::strtoull(argv[3], nullptr, 10);
  std::uint64_t state = argc == 2 + counts ? std::strtoull(argv[1 + counts], nullptr, 10) : 1;
  unsigned scale = 0;
  while (scale < 40 && (std::uint64_t{1} << scale) < vertices)
    ++scale;
  if (classes == 0 || vertices < classes || (rmat && vertices != std::uint64_t{1} << scale) ||
      (scatter && vertices > std::uint64_t{1} << 40)) {
    std::fprintf(stderr, "generate_edges: need 0 < CLASSES <= VERTICES, VERTICES a power of two "
                         "with --rmat, and at most 2^40 with --scatter\n");
    return 2;
  }
  const std::uint64_t perClass = vertices / classes;
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  for (std::uint64_t i = 0; i < edges; ++i) {
    if (buffer.size() - used < 48) {
      if (std::fwrite(buffer.data(), 1, used, stdout) != used)
        return 1;
      used = 0;
    }
    std::uint64_t v = 0, w = 0;
    if (rmat) {
      rmatPair(state, scale, v, w);
    } else {
      const std::uint64_t group = nextWord(state) % classes;
      v = group + classes * (nextWord(state) % perClass);
      w = group + classes * (nextWord(state) % perClass);
    }
    if (scatter) {
      v = scramble(v, wide ? 63 : 40);
      w = scramble(w, wide ? 63 : 40);
    }
    char *at = buffer.data() + used;
    at = std::to_chars(at, buffer.data() + buffer.size(), v).ptr;
    *at++ = ' ';
    at = std::to_chars(at, buffer.data() + buffer.size(), w).ptr;
    *at++ = '\n';
    used = static_cast<std::size_t>(at - buffer.data());
  }
  return std::fwrite(buffer.data(), 1, used, stdout) == used && std::fflush(stdout) == 0 ? 0 : 1;
}
