#include "edge_lists.hpp"

#include <algorithm>
#include <random>

namespace {

// Deterministic on every standard library: only the generator's raw output
// is used, never a distribution.
class Rng {
  std::mt19937_64 engine;

public:
  explicit Rng(std::uint64_t seed) : engine(seed) {}
  std::int32_t below(std::int64_t bound) {
    return static_cast<std::int32_t>(engine() % static_cast<std::uint64_t>(bound));
  }
  // Uniform in [0, 1), from the top 53 bits.
  double unit() { return static_cast<double>(engine() >> 11) * 0x1p-53; }
};

// Fisher-Yates.
template <class T> void shuffle(std::vector<T> &items, Rng &rng) {
  for (std::size_t i = items.size(); i > 1; --i)
    std::swap(items[i - 1],
              items[static_cast<std::size_t>(rng.below(static_cast<std::int64_t>(i)))]);
}

} // namespace

EdgeList withFlatArray(std::int32_t vertices, Edges edges) {
  EdgeList list{vertices, std::move(edges), {}};
  list.flat.reserve(2 * list.edges.size());
  for (const auto &[v, w] : list.edges) {
    list.flat.push_back(v);
    list.flat.push_back(w);
  }
  return list;
}

EdgeList randomGraph(std::int32_t vertices, std::int64_t edgeCount, std::uint64_t seed) {
  Rng rng(seed);
  Edges edges;
  edges.reserve(static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < edgeCount; ++i)
    edges.emplace_back(rng.below(vertices), rng.below(vertices));
  return withFlatArray(vertices, std::move(edges));
}

EdgeList path(std::int32_t vertices, std::optional<std::uint64_t> shuffleSeed) {
  Edges edges;
  edges.reserve(static_cast<std::size_t>(std::max(vertices - 1, 0)));
  for (std::int32_t v = 0; v + 1 < vertices; ++v)
    edges.emplace_back(v, v + 1);
  if (shuffleSeed) {
    Rng rng(*shuffleSeed);
    shuffle(edges, rng);
  }
  return withFlatArray(vertices, std::move(edges));
}

EdgeList rmatGraph(int scale, std::int64_t edgesPerVertex, std::uint64_t seed) {
  const std::int32_t vertices = std::int32_t{1} << scale;
  Rng rng(seed);
  std::vector<std::int32_t> id(static_cast<std::size_t>(vertices));
  for (std::int32_t v = 0; v < vertices; ++v)
    id[static_cast<std::size_t>(v)] = v;
  shuffle(id, rng);
  const std::int64_t edgeCount = edgesPerVertex * vertices;
  Edges edges;
  edges.reserve(static_cast<std::size_t>(edgeCount));
  for (std::int64_t i = 0; i < edgeCount; ++i) {
    // One quadrant of the adjacency matrix per bit, from the top.
    std::int32_t v = 0, w = 0;
    for (int bit = 0; bit < scale; ++bit) {
      const double r = rng.unit();
      const int quadrant = r < 0.57 ? 0 : r < 0.76 ? 1 : r < 0.95 ? 2 : 3;
      v = 2 * v + quadrant / 2;
      w = 2 * w + quadrant % 2;
    }
    edges.emplace_back(id[static_cast<std::size_t>(v)], id[static_cast<std::size_t>(w)]);
  }
  shuffle(edges, rng);
  return withFlatArray(vertices, std::move(edges));
}
