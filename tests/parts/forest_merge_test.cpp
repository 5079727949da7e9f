// A merge of two ranks' forests, in process: the bytes one sends and what the other makes of
// them, without MPI in between.
#include "forest_merge.hpp"
#include "id_numbers.hpp"
#include "name_numbers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace label_edges;

// One rank's side: its labelling, in pieces, of `keys` numbered in order, each vertex first
// occurring at `rank`'s place of its number and joined to the vertex `rootOf` names.
template <class Numbers> struct Side {
  Labelling<Numbers> labelling{Syntax{}, std::nullopt, 0};
  std::vector<std::uint64_t> firstOccurrence;

  template <class Key>
  Side(int rank, const std::vector<Key> &keys, const std::vector<std::int32_t> &rootOf) {
    for (std::size_t v = 0; v < keys.size(); ++v) {
      labelling.vertexNumbers().numberOf(keys[v]);
      firstOccurrence.push_back(occurrenceOnRank(rank, v));
    }
    for (std::size_t v = 0; v < keys.size(); ++v)
      if (rootOf[v] != static_cast<std::int32_t>(v)) {
        EXPECT_FALSE(labelling.addEdge(static_cast<std::int32_t>(v), rootOf[v]));
      }
    EXPECT_FALSE(labelling.labelWhatIsRead(""));
  }

  // The labelling finished, as the forest a rank sends or writes.
  Forest forest() {
    EXPECT_FALSE(labelling.finish(""));
    const PieceLabelling<Numbers> &components = labelling.components();
    return {firstOccurrence,
            rootsOf(components.componentCount(), labelling.vertexNumbers().vertices(),
                    [&components](std::int32_t v) { return components.componentOf(v); })};
  }
};

// Sends `sender`'s forest to `receiver` as the ranks do, message by message.
template <class Numbers> void merge(Side<Numbers> &sender, Side<Numbers> &receiver) {
  const Forest sent = sender.forest();
  ForestMerge<Numbers> merging(receiver.labelling, receiver.firstOccurrence);
  ASSERT_FALSE(merging.numberKeys(keysOf(sender.labelling.vertexNumbers())));
  const std::size_t vertices = sent.root.size();
  ASSERT_EQ(merging.messages(), treeMessages(vertices));
  for (std::size_t first = 0; first < vertices; first += kTreesAMessage)
    ASSERT_FALSE(
        merging.joinTrees(treesOf(sent, first, std::min(vertices, first + kTreesAMessage))));
}

// The component of each vertex of the merged forest, numbered in order of first occurrence.
std::vector<std::int32_t> componentsOf(const Forest &forest) {
  std::int32_t count = 0;
  const std::vector<std::int32_t> ofRoot = componentsOfRoots(forest, count);
  std::vector<std::int32_t> components;
  for (const std::int32_t root : forest.root)
    components.push_back(ofRoot[static_cast<std::size_t>(root)]);
  return components;
}

TEST(ForestMerge, JoinsTreesThroughSharedIdsKeepingWhereVerticesFirstOccur) {
  // Here 10-11 and 20 alone; there 11-12, 30 alone, and 20-40.
  Side<IdNumbers> receiver(0, std::vector<std::uint64_t>{10, 11, 20}, {0, 0, 2});
  Side<IdNumbers> sender(1, std::vector<std::uint64_t>{30, 11, 12, 20, 40}, {0, 1, 1, 3, 3});
  merge(sender, receiver);
  EXPECT_EQ(receiver.labelling.vertexNumbers().vertices(), 6);    // 30, 12 and 40 new
  EXPECT_EQ(receiver.firstOccurrence[1], occurrenceOnRank(0, 1)); // 11, met here first
  EXPECT_EQ(receiver.firstOccurrence[3], occurrenceOnRank(1, 0)); // 30, new
  // By number: 10, 11, 20, 30, 12, 40.
  EXPECT_EQ(componentsOf(receiver.forest()), (std::vector<std::int32_t>{0, 0, 1, 2, 0, 1}));
}

TEST(ForestMerge, NamesGoByNumberWithTheirLengths) {
  Side<NameNumbers> receiver(0, std::vector<std::string>{"b", "a"}, {0, 1});
  Side<NameNumbers> sender(1, std::vector<std::string>{"a", "longer name", "b"}, {0, 0, 0});
  merge(sender, receiver);
  EXPECT_EQ(receiver.labelling.vertexNumbers().vertices(), 3);
  EXPECT_EQ(componentsOf(receiver.forest()), (std::vector<std::int32_t>{0, 0, 0}));
}

TEST(ForestMerge, TakesEveryMessageOfALargeForest) {
  // Vertex v joined to v + 1 there for every even v: more vertices than one message holds.
  const std::size_t count = kTreesAMessage + kTreesAMessage / 2 + 3;
  std::vector<std::uint64_t> ids(count);
  std::vector<std::int32_t> roots(count);
  for (std::size_t v = 0; v < count; ++v) {
    ids[v] = 2 * std::uint64_t(v) + 1; // odd ids: sent by number, not as the table by id
    roots[v] = static_cast<std::int32_t>(v - v % 2);
  }
  Side<IdNumbers> receiver(0, std::vector<std::uint64_t>{}, {});
  Side<IdNumbers> sender(1, ids, roots);
  merge(sender, receiver);
  const std::vector<std::int32_t> components = componentsOf(receiver.forest());
  ASSERT_EQ(components.size(), count);
  for (std::size_t v = 0; v < count; ++v)
    ASSERT_EQ(components[v], static_cast<std::int32_t>(v / 2)) << "vertex " << v;
}

} // namespace
