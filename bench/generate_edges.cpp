// Writes a large random edge list to standard output, as text, for label_edges to read from a
// pipe: EDGES lines "v w", each joining two vertices drawn at random from the same one of
// CLASSES classes (the ids equal modulo CLASSES), CLASSES * (VERTICES / CLASSES) vertices in
// all. With some tens of edges a vertex, the graph has exactly CLASSES components of
// VERTICES / CLASSES vertices each and every vertex occurs, which the labelling's summary is
// checked against.
//
//   generate_edges VERTICES EDGES CLASSES [SEED]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// splitmix64: a fast generator whose every output is a well-mixed 64-bit word.
std::uint64_t nextWord(std::uint64_t &state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: generate_edges VERTICES EDGES CLASSES [SEED]\n");
    return 2;
  }
  const std::uint64_t vertices = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t edges = std::strtoull(argv[2], nullptr, 10);
  const std::uint64_t classes = std::strtoull(argv[3], nullptr, 10);
  std::uint64_t state = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
  if (classes == 0 || vertices < classes) {
    std::fprintf(stderr, "generate_edges: need 0 < CLASSES <= VERTICES\n");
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
    const std::uint64_t group = nextWord(state) % classes;
    const std::uint64_t v = group + classes * (nextWord(state) % perClass);
    const std::uint64_t w = group + classes * (nextWord(state) % perClass);
    char *at = buffer.data() + used;
    at = std::to_chars(at, buffer.data() + buffer.size(), v).ptr;
    *at++ = ' ';
    at = std::to_chars(at, buffer.data() + buffer.size(), w).ptr;
    *at++ = '\n';
    used = static_cast<std::size_t>(at - buffer.data());
  }
  return std::fwrite(buffer.data(), 1, used, stdout) == used && std::fflush(stdout) == 0 ? 0 : 1;
}
