// A merge of two ranks' forests, in process: the bytes one sends and what the other makes of
// them, without MPI in between.
#include "forest_merge.hpp"
#include "id_numbers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace label_edges;

// One rank's side: its labelling, in pieces, of `keys` numbered in order, each vertex joined to
// the vertex `rootOf` names.
template <class Numbers> struct Side {
  Labelling<Numbers> labelling{Syntax{}, std::nullopt, 0};

  template <class Key> Side(const std::vector<Key> &keys, const std::vector<std::int32_t> &rootOf) {
    for (const Key &key : keys)
      labelling.vertexNumbers().numberOf(key);
    labelling.coverVertices();
    for (std::size_t v = 0; v < keys.size(); ++v) {
      if (rootOf[v] != static_cast<std::int32_t>(v))
        labelling.joinTrees(static_cast<std::int32_t>(v), rootOf[v]);
    }
    EXPECT_FALSE(labelling.endReading(""));
  }

  // The component of each vertex, by number, once the labelling is finished.
  std::vector<std::int32_t> components() {
    EXPECT_FALSE(labelling.finish(""));
    std::vector<std::int32_t> of(static_cast<std::size_t>(labelling.vertexNumbers().vertices()));
    for (std::size_t v = 0; v < of.size(); ++v)
      of[v] = labelling.components().componentOf(static_cast<std::int32_t>(v));
    return of;
  }
};

// Sends `sender`'s forest to `receiver` as the ranks do, message by message.
template <class Numbers> void merge(Side<Numbers> &sender, Side<Numbers> &receiver) {
  ASSERT_FALSE(sender.labelling.finishForest(""));
  ForestMerge<Numbers> merging(receiver.labelling);
  const auto vertices = static_cast<std::size_t>(sender.labelling.vertexNumbers().vertices());
  ASSERT_FALSE(merging.expectKeys(vertices));
  const KeysToSend<Numbers> keys(sender.labelling.vertexNumbers());
  for (std::size_t m = 0; m < keyMessages(vertices); ++m)
    ASSERT_FALSE(merging.numberKeys(keys.message(m)));
  ASSERT_EQ(merging.messages(), treeMessages(vertices));
  std::vector<std::int32_t> message;
  message.reserve(kTreesAMessage);
  for (std::size_t first = 0; first < vertices; first += kTreesAMessage)
    merging.joinTrees(
        treesOf(sender.labelling, first, std::min(vertices, first + kTreesAMessage), message));
}

TEST(ForestMerge, JoinsTreesThroughSharedIdsNumberingNewOnesAfter) {
  // Here 10-11 and 20 alone; there 11-12, 30 alone, and 20-40.
  Side<IdNumbers> receiver(std::vector<std::uint64_t>{10, 11, 20}, {0, 0, 2});
  Side<IdNumbers> sender(std::vector<std::uint64_t>{30, 11, 12, 20, 40}, {0, 1, 1, 3, 3});
  merge(sender, receiver);
  IdNumbers &numbers = receiver.labelling.vertexNumbers();
  EXPECT_EQ(numbers.vertices(), 6);
  // 30, 12 and 40 are new, numbered after, in the order the sender met them.
  EXPECT_EQ(numbers.numberOf(30), 3);
  EXPECT_EQ(numbers.numberOf(40), 5);
  // By number: 10, 11, 20, 30, 12, 40.
  EXPECT_EQ(receiver.components(), (std::vector<std::int32_t>{0, 0, 1, 2, 0, 1}));
}

TEST(ForestMerge, NumbersNewIdsInTheSendersOrderNotById) {
  Side<IdNumbers> receiver(std::vector<std::uint64_t>{0}, {0});
  Side<IdNumbers> sender(std::vector<std::uint64_t>{5, 4, 3}, {0, 1, 1});
  merge(sender, receiver);
  IdNumbers &numbers = receiver.labelling.vertexNumbers();
  EXPECT_EQ(numbers.numberOf(5), 1);
  EXPECT_EQ(numbers.numberOf(4), 2);
  EXPECT_EQ(numbers.numberOf(3), 3);
  EXPECT_EQ(receiver.components(), (std::vector<std::int32_t>{0, 1, 2, 2}));
}

TEST(ForestMerge, TakesEveryMessageOfALargeForest) {
  // Vertex v joined to v + 1 there for every even v: more vertices than one message holds.
  const std::size_t count = kTreesAMessage + kTreesAMessage / 2 + 3;
  std::vector<std::uint64_t> ids(count);
  std::vector<std::int32_t> roots(count);
  for (std::size_t v = 0; v < count; ++v) {
    ids[v] = 2 * std::uint64_t(v) + 1;
    roots[v] = static_cast<std::int32_t>(v - v % 2);
  }
  Side<IdNumbers> receiver(std::vector<std::uint64_t>{}, {});
  Side<IdNumbers> sender(ids, roots);
  merge(sender, receiver);
  const std::vector<std::int32_t> components = receiver.components();
  ASSERT_EQ(components.size(), count);
  for (std::size_t v = 0; v < count; ++v)
    ASSERT_EQ(components[v], static_cast<std::int32_t>(v / 2)) << "vertex " << v;
}

} // namespace
