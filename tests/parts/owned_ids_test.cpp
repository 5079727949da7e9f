// The tables of the ids, or names, a rank owns, in process.
#include "lines.hpp"
#include "owned_ids.hpp"
#include "owned_names.hpp"
#include "spread_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace label_edges;

// How a test makes its keys from numbers: ids as they are, names as text of any length.
std::uint64_t keyFor(std::uint64_t n, const OwnedIds &) {
  return n;
}
std::string keyFor(std::uint64_t n, const OwnedNames &) {
  return n % 3 == 0 ? std::to_string(n) : std::string(n % 40, 'x') + std::to_string(n);
}

template <class Table> class OwnedKeys : public testing::Test {};
using Tables = testing::Types<OwnedIds, OwnedNames>;
// The tests' names: of ids, or of names.
struct TableNames {
  template <class Table> static std::string GetName(int) {
    return std::is_same_v<Table, OwnedIds> ? "OfIds" : "OfNames";
  }
};
TYPED_TEST_SUITE(OwnedKeys, Tables, TableNames);

// Through many growths, every key keeps the value it was first given, as a map keeps it, and a
// key never added is not found; the ids at both ends of the range are ids like any other. Taken
// in key order, the keys come as the map orders them.
TYPED_TEST(OwnedKeys, KeepEveryKeyWithItsValueThroughEveryGrowth) {
  RandomWords random;
  TypeParam table(random);
  using Key = decltype(keyFor(0, table));
  std::map<Key, std::uint64_t> expected;
  std::mt19937_64 rng(3);
  const auto valueOf = [&table](const Key &key, std::uint64_t value) -> std::uint64_t & {
    return table.valueOf(key, table.hashOf(key), value);
  };
  for (std::uint64_t i = 0; i < 200'000; ++i) {
    const Key key = keyFor(i % 5 == 0 ? i : rng() >> 1, table); // dense runs and scattered keys
    EXPECT_EQ(valueOf(key, i), expected.emplace(key, i).first->second) << "key " << key;
  }
  for (const std::uint64_t end : {std::uint64_t{0}, kLargestId})
    valueOf(keyFor(end, table), 7) += 1;
  expected[keyFor(kLargestId, table)] = 8;
  expected[keyFor(0, table)] += 1;
  ASSERT_EQ(table.size(), expected.size());
  std::map<Key, std::uint64_t> visited;
  table.eachKey([&visited](auto key, std::uint64_t value) { visited.emplace(Key(key), value); });
  EXPECT_TRUE(visited == expected) << "eachKey visits other keys or values";
  for (const auto &[key, value] : expected) {
    const std::uint64_t *found = table.find(key, table.hashOf(key));
    ASSERT_NE(found, nullptr) << "key " << key;
    EXPECT_EQ(*found, value) << "key " << key;
  }
  const Key never = keyFor(kLargestId - 1, table);
  EXPECT_EQ(table.find(never, table.hashOf(never)), nullptr);
  const auto inOrder = table.takeInKeyOrder();
  ASSERT_EQ(inOrder.size(), expected.size());
  std::size_t k = 0;
  for (const auto &[key, value] : expected) {
    ASSERT_TRUE(Key(inOrder.keyAt(k)) == key && inOrder.valueAt(k) == value)
        << "key " << k << " in order is " << inOrder.keyAt(k) << " where " << key << " was due";
    ++k;
  }
  EXPECT_EQ(table.size(), 0u);
}

// Names alike but for a few bytes, as "v0" to "v99999", fall evenly over the slots of a table
// and over the ranks that own them: the hashes they go by are not the names' bytes in other
// words.
TEST(OwnedNames, NamesAlikeFallEvenlyOverSlotsAndOwners) {
  RandomWords random;
  const OwnedNames table(random);
  const NameOwnerHash owner(random);
  constexpr std::size_t kNames = 100'000, kBins = 16;
  std::vector<std::size_t> slots(kBins, 0), owners(kBins, 0);
  for (std::size_t n = 0; n < kNames; ++n) {
    const std::string name = "v" + std::to_string(n);
    ++slots[table.hashOf(name) % kBins];
    __extension__ using Wide = unsigned __int128;
    ++owners[static_cast<std::size_t>((Wide{owner(name)} * kBins) >> 64)];
  }
  // An even share is 6,250 names; chance alone strays from it by some 80.
  const auto uneven = [](const std::vector<std::size_t> &bins) {
    return std::find_if(bins.begin(), bins.end(),
                        [](std::size_t share) {
                          return share + 600 < kNames / kBins || share > kNames / kBins + 600;
                        }) -
           bins.begin();
  };
  const auto slotBin = uneven(slots), ownerBin = uneven(owners);
  EXPECT_EQ(slotBin, kBins) << "slots ending in " << slotBin << " take "
                            << slots[std::size_t(slotBin)] << " names";
  EXPECT_EQ(ownerBin, kBins) << "owner " << ownerBin << " takes " << owners[std::size_t(ownerBin)]
                             << " names";
}

} // namespace
