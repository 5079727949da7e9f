// Labelling in pieces, in process: over several pieces of stars, lone edges, chains and random
// edges, the components are those of one labelling of the whole graph.
#include "../case_names.hpp"
#include "id_numbers.hpp"
#include "piece_labelling.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

using namespace label_edges;

// The components of `vertices` vertices joined by `pairs`, numbered by their lowest vertex.
std::vector<std::int32_t> referenceComponents(std::int32_t vertices,
                                              const std::vector<std::int32_t> &pairs) {
  std::vector<std::int32_t> parent(static_cast<std::size_t>(vertices));
  std::iota(parent.begin(), parent.end(), 0);
  const auto rootOf = [&parent](std::int32_t v) {
    while (parent[static_cast<std::size_t>(v)] != v)
      v = parent[static_cast<std::size_t>(v)];
    return v;
  };
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const std::int32_t v = rootOf(pairs[i]), w = rootOf(pairs[i + 1]);
    parent[static_cast<std::size_t>(std::max(v, w))] = std::min(v, w);
  }
  std::vector<std::int32_t> number(parent.size(), -1), components(parent.size());
  std::int32_t count = 0;
  for (std::int32_t v = 0; v < vertices; ++v) {
    std::int32_t &of = number[static_cast<std::size_t>(rootOf(v))];
    if (of < 0)
      of = count++;
    components[static_cast<std::size_t>(v)] = of;
  }
  return components;
}

// A graph's edges, as pairs of ids that first appear in increasing order, so that the ids
// are their own vertex numbers.
struct ShapeCase {
  const char *name;
  std::vector<std::int32_t> (*pairs)(std::mt19937 &rng);
};

// Makes each edge's ends, v first, appear in increasing order: renumbers by first appearance.
std::vector<std::int32_t> byFirstAppearance(std::vector<std::int32_t> pairs) {
  std::vector<std::int32_t> number(2 * pairs.size() + 1, -1);
  std::int32_t next = 0;
  for (std::int32_t &end : pairs) {
    std::int32_t &of = number[static_cast<std::size_t>(end)];
    if (of < 0)
      of = next++;
    end = of;
  }
  return pairs;
}

std::vector<std::int32_t> starsAndLoneEdges(std::mt19937 &rng) {
  std::vector<std::int32_t> pairs;
  for (std::int32_t leaf = 1000; leaf < 700'000; ++leaf) {
    const auto hub = static_cast<std::int32_t>(rng() % 1000);
    if (leaf % 3 == 0)
      pairs.insert(pairs.end(), {leaf, leaf + 1'000'000}); // a lone edge
    else
      pairs.insert(pairs.end(), {leaf, hub});
  }
  return byFirstAppearance(pairs);
}

std::vector<std::int32_t> shuffledChains(std::mt19937 &rng) {
  std::vector<std::int32_t> pairs;
  for (std::int32_t v = 0; v < 600'000; ++v)
    if (v % 7 != 6) // chains of seven vertices
      pairs.insert(pairs.end(), {v, v + 1});
  std::vector<std::size_t> order(pairs.size() / 2);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::int32_t> shuffled;
  for (const std::size_t i : order)
    shuffled.insert(shuffled.end(), {pairs[2 * i], pairs[2 * i + 1]});
  return byFirstAppearance(shuffled);
}

std::vector<std::int32_t> randomEdges(std::mt19937 &rng) {
  std::vector<std::int32_t> pairs;
  for (int i = 0; i < 600'000; ++i)
    pairs.insert(pairs.end(), {static_cast<std::int32_t>(rng() % 500'000),
                               static_cast<std::int32_t>(rng() % 500'000)});
  return byFirstAppearance(pairs);
}

class PieceShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(PieceShapes, GiveTheComponentsOfTheWholeGraph) {
  std::mt19937 rng(7);
  const std::vector<std::int32_t> pairs = GetParam().pairs(rng);
  RandomWords random;
  IdNumbers numbers(random);
  Edges edges;
  PieceLabelling<IdNumbers> pieces(std::nullopt, numbers, edges);
  for (const std::int32_t end : pairs) {
    if (edges.pairs.size() % 2 == 0 && edges.full()) {
      ASSERT_FALSE(pieces.makeRoom());
    }
    numbers.numberOf(static_cast<std::uint64_t>(end));
    edges.pairs.push_back(end);
  }
  ASSERT_FALSE(pieces.finish());
  const std::vector<std::int32_t> expected = referenceComponents(numbers.vertices(), pairs);
  EXPECT_EQ(pieces.componentCount(),
            expected.empty() ? 0 : *std::max_element(expected.begin(), expected.end()) + 1);
  for (std::int32_t v = 0; v < numbers.vertices(); ++v)
    ASSERT_EQ(pieces.componentOf(v), expected[static_cast<std::size_t>(v)]) << "vertex " << v;
}

INSTANTIATE_TEST_SUITE_P(PieceLabelling, PieceShapes,
                         testing::Values(ShapeCase{"StarsAndLoneEdges", starsAndLoneEdges},
                                         ShapeCase{"ShuffledChains", shuffledChains},
                                         ShapeCase{"RandomEdges", randomEdges}),
                         CaseName());

} // namespace
