/*
 * Makes the benchmark's graphs, from seeded random draws, as a plain path or from a word list, and
 * passes them between processes as binary files. Generators either append ids straight to the flat
 * array or collect pairs, which can be sorted or shuffled whole, and flatten them at the end. An
 * edge file is a header of two 64-bit counts followed by the flat ids in the machine's own byte
 * order. The view a mapped file gives points into the mapping, so it must not be used after the
 * object is gone.
 */
#include "edge_lists.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>
#include <unordered_map>

namespace {

// Deterministic on every standard library: only the generator's raw output
// is used, never a distribution.
class Rng {
  std::mt19937_64 engine;

public:
  explicit Rng(std::uint64_t seed) : engine(seed) {}
  // `bound` must be above 0, and at most 2^31 for the result to fit.
  std::int32_t below(std::int64_t bound) {
    return static_cast<std::int32_t>(engine() % static_cast<std::uint64_t>(bound));
  }
  // Uniform in [0, 1), from the top 53 bits.
  double unit() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
};

// Fisher-Yates.
template <class T> void shuffle(std::vector<T> &items, Rng &rng) {
  // Each step settles the last open place with one of the first i items, itself included. Lists of
  // no or one item draw nothing from the generator.
  for (std::size_t i = items.size(); i > 1; --i)
    std::swap(items[i - 1],
              items[static_cast<std::size_t>(rng.below(static_cast<std::int64_t>(i)))]);
}

EdgeList fromPairs(std::int32_t vertices,
                   const std::vector<std::pair<std::int32_t, std::int32_t>> &edges) {
  EdgeList list{vertices, {}};
  list.flat.reserve(2 * edges.size());
  for (const auto &[v, w] : edges)
    list.flat.insert(list.flat.end(), {v, w});
  return list;
}

// Knuth's method, from the generator's raw output: fine for a mean of a
// few hundred.
std::int64_t poisson(Rng &rng, double mean) {
  // Counts how many further uniform draws it takes for the product to fall to e^-mean. With mean 1
  // the limit is 0.368: draws 0.9, 0.5, 0.6 give products 0.9, 0.45, 0.27, so k is 2. Past a mean
  // of about 745 the limit would underflow to 0.
  const double limit = std::exp(-mean);
  std::int64_t k = 0;
  double product = rng.unit();
  while (product > limit) {
    product *= rng.unit();
    ++k;
  }
  return k;
}

// Numbers ids in the order they are first asked for.
class FirstAppearance {
  // Indexed by key; -1 marks a key not asked for yet.
  std::vector<std::int32_t> ids;
  std::int32_t next = 0;

public:
  explicit FirstAppearance(std::size_t keys) : ids(keys, -1) {}
  std::int32_t operator()(std::size_t key) {
    if (ids[key] < 0)
      ids[key] = next++;
    return ids[key];
  }
  std::int32_t count() const { return next; }
};

} // namespace

// The header of an edge file, before the flat array of ids.
struct EdgeFileHeader {
  std::int64_t vertices;
  std::int64_t edges;
};

EdgeList randomGraph(std::int32_t vertices, std::int64_t edgeCount, std::uint64_t seed) {
  Rng rng(seed);
  EdgeList list{vertices, {}};
  list.flat.reserve(2 * static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < 2 * edgeCount; ++i)
    list.flat.push_back(rng.below(vertices));
  return list;
}

EdgeList path(std::int32_t vertices, std::optional<std::uint64_t> shuffleSeed) {
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  // Without the max, 0 vertices would turn -1 into a huge size to reserve.
  edges.reserve(static_cast<std::size_t>(std::max(vertices - 1, 0)));
  for (std::int32_t v = 0; v + 1 < vertices; ++v)
    edges.emplace_back(v, v + 1);
  if (shuffleSeed) {
    Rng rng(*shuffleSeed);
    shuffle(edges, rng);
  }
  return fromPairs(vertices, edges);
}

EdgeList rmatGraph(int scale, std::int64_t edgesPerVertex, std::uint64_t seed) {
  // `scale` must stay below 31 for the shift to fit 32 bits.
  const std::int32_t vertices = std::int32_t{1} << scale;
  Rng rng(seed);
  std::vector<std::int32_t> id(static_cast<std::size_t>(vertices));
  for (std::int32_t v = 0; v < vertices; ++v)
    id[static_cast<std::size_t>(v)] = v;
  // Low numbers are the likeliest ends, since quadrant 0 leads at every bit; the permutation
  // spreads the busy vertices over all ids.
  shuffle(id, rng);
  const std::int64_t edgeCount = edgesPerVertex * vertices;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  edges.reserve(static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < edgeCount; ++i) {
    // One quadrant of the adjacency matrix per bit, from the top.
    std::int32_t v = 0, w = 0;
    for (int bit = 0; bit < scale; ++bit) {
      const double r = rng.unit();
      // The limits are running sums: 0.57, then 0.19 more twice, leaving 0.05. The quadrant's high
      // bit goes to v and its low bit to w: draws 0.80 and 0.60 give quadrants 2 and 1, hence v =
      // 2 and w = 1.
      const int quadrant = r < 0.57 ? 0 : r < 0.76 ? 1 : r < 0.95 ? 2 : 3;
      v = 2 * v + quadrant / 2;
      w = 2 * w + quadrant % 2;
    }
    edges.emplace_back(id[static_cast<std::size_t>(v)], id[static_cast<std::size_t>(w)]);
  }
  shuffle(edges, rng);
  return fromPairs(vertices, edges);
}

EdgeList groupedGraph(std::int32_t sources, std::int32_t targets, double perSource,
                      std::uint64_t seed) {
  Rng rng(seed);
  std::vector<double> reach(static_cast<std::size_t>(targets)); // cumulative weights
  double total = 0;
  // The running sums start 1, 1.574, 1.989, so a draw of 1.2 falls to target 1: the first sum
  // above the draw names the target.
  for (std::int32_t i = 0; i < targets; ++i)
    reach[static_cast<std::size_t>(i)] = total += std::pow(i + 1.0, -0.8);
  // Sources and targets share one numbering: keys below `sources` are sources, the rest targets.
  FirstAppearance id(static_cast<std::size_t>(sources) + static_cast<std::size_t>(targets));
  EdgeList list;
  for (std::int32_t s = 0; s < sources; ++s) {
    // Asked for before the count is drawn, so a source that names no target still becomes a
    // vertex, while a target never drawn does not.
    const std::int32_t from = id(static_cast<std::size_t>(s));
    for (std::int64_t k = poisson(rng, perSource); k > 0; --k) {
      // The search stops short of the last sum, so a product rounded up to `total` still lands on
      // the last target, not past it.
      const auto t = static_cast<std::size_t>(
          std::upper_bound(reach.begin(), reach.end() - 1, rng.unit() * total) - reach.begin());
      list.flat.insert(list.flat.end(), {from, id(static_cast<std::size_t>(sources) + t)});
    }
  }
  list.vertices = id.count();
  return list;
}

std::optional<EdgeList> wordGraph(const std::string &path, int keepOneIn) {
  std::ifstream in(path);
  if (!in)
    return std::nullopt;
  std::vector<std::string> words;
  std::int64_t line = 0;
  for (std::string word; std::getline(in, word); ++line)
    if (!word.empty() && line % keepOneIn == 0)
      words.push_back(word);
  // The keys point into `words`, which must not change from here on. For a word listed twice,
  // emplace keeps the first index.
  std::unordered_map<std::string_view, std::int32_t> idOf;
  idOf.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i)
    idOf.emplace(words[i], static_cast<std::int32_t>(i));
  // Each word without one of its letters: with the place it was taken from,
  // so that words with a letter replaced at the same place meet; without,
  // a shorter word it may be.
  struct Rest {
    std::uint64_t hash; // of the rest and the place
    std::int32_t word;
    std::uint32_t at;
  };
  std::vector<Rest> rests;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges; // later word first
  const std::hash<std::string_view> hash;
  std::string rest;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string &word = words[i];
    const auto v = static_cast<std::int32_t>(i);
    for (std::size_t at = 0; at < word.size(); ++at) {
      rest.assign(word, 0, at);
      rest.append(word, at + 1);
      // Taking away one letter of a run gives the same word: once a run.
      if (at == 0 || word[at] != word[at - 1])
        if (const auto shorter = idOf.find(rest); shorter != idOf.end())
          edges.emplace_back(std::max(v, shorter->second), std::min(v, shorter->second));
      // Stored for each place, even inside a run. "cat" and "cot" both leave "ct" at place 1 and
      // so get the same hash.
      rests.push_back({hash(rest) ^ (at * 0x9e3779b97f4a7c15u), v, static_cast<std::uint32_t>(at)});
    }
  }
  // Equal hashes become neighbours, with word numbers ascending inside a group, so the later entry
  // below gives the pair its larger number first.
  std::sort(rests.begin(), rests.end(), [](const Rest &a, const Rest &b) {
    return a.hash != b.hash ? a.hash < b.hash : a.word < b.word;
  });
  // Two words of the same length that differ at `at` alone.
  const auto oneReplaced = [&words](std::int32_t v, std::int32_t w, std::size_t at) {
    const std::string &a = words[static_cast<std::size_t>(v)];
    const std::string &b = words[static_cast<std::size_t>(w)];
    // The sizes are compared first, which keeps b[at] in range. Equal words fail at a[at] !=
    // b[at], so duplicates get no edge between them.
    return a.size() == b.size() && a[at] != b[at] && a.compare(0, at, b, 0, at) == 0 &&
           a.compare(at + 1, std::string::npos, b, at + 1) == 0;
  };
  // A shared hash only proposes a pair, since different rests may collide; the words themselves
  // decide. The work grows with the square of a group's size.
  for (std::size_t first = 0, end = 0; first < rests.size(); first = end) {
    while (end < rests.size() && rests[end].hash == rests[first].hash)
      ++end;
    for (std::size_t x = first; x < end; ++x)
      for (std::size_t y = first; y < x; ++y)
        if (rests[x].at == rests[y].at && oneReplaced(rests[x].word, rests[y].word, rests[x].at))
          edges.emplace_back(rests[x].word, rests[y].word);
  }
  // In the order a walk down the list finds them: each word with the
  // words before it.
  std::sort(edges.begin(), edges.end());
  return fromPairs(static_cast<std::int32_t>(words.size()), edges);
}

EdgeList shuffled(const EdgeList &list, std::uint64_t seed) {
  std::vector<std::pair<std::int32_t, std::int32_t>> edges;
  edges.reserve(static_cast<std::size_t>(list.edges()));
  for (std::size_t i = 0; i + 1 < list.flat.size(); i += 2)
    edges.emplace_back(list.flat[i], list.flat[i + 1]);
  Rng rng(seed);
  shuffle(edges, rng);
  return fromPairs(list.vertices, edges);
}

bool writeEdgeFile(const EdgeList &list, const std::string &path) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const EdgeFileHeader header{list.vertices, list.edges()};
  // An edgeless list writes 0 ids and compares 0 with 0, so a header alone is a valid file.
  bool ok = std::fwrite(&header, sizeof header, 1, file) == 1 &&
            std::fwrite(list.flat.data(), sizeof(std::int32_t), list.flat.size(), file) ==
                list.flat.size();
  // Closing comes first in the expression so that it happens even after a failed write; buffered
  // bytes may also fail only here.
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

MappedEdgeFile::MappedEdgeFile(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return;
  struct stat info {};
  // A file shorter than the header is not mapped, so the header copy below cannot run past the
  // end.
  if (fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) >= sizeof(EdgeFileHeader)) {
    bytes = static_cast<std::size_t>(info.st_size);
    mapping = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED)
      mapping = nullptr;
  }
  // The mapping stays valid without the descriptor.
  close(fd);
  if (mapping == nullptr)
    return;
  EdgeFileHeader header{};
  std::memcpy(&header, mapping, sizeof header);
  const std::int32_t *flat =
      reinterpret_cast<const std::int32_t *>(static_cast<const char *>(mapping) + sizeof header);
  // An edge takes two 4-byte ids: 3 edges need 16 + 24 = 40 bytes. On any other size `edges` stays
  // empty, and the destructor still unmaps.
  if (sizeof header + 8 * static_cast<std::size_t>(header.edges) == bytes)
    edges = EdgeView{static_cast<std::int32_t>(header.vertices), header.edges, flat};
}

MappedEdgeFile::~MappedEdgeFile() {
  if (mapping != nullptr)
    munmap(mapping, bytes);
}
