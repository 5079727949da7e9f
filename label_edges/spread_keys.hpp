// Ids or names spread over the ranks of a job: each rank owns the keys a hash every rank
// shares gives it, and keeps for them alone their first places in the input, their numbers
// and, at the end, the keys in order. No rank holds every vertex's key.
#pragma once

#include "edge_reader.hpp"
#include "failure.hpp"
#include "hashing.hpp"
#include "job.hpp"
#include "memory.hpp"
#include "name_list.hpp"
#include "owned_ids.hpp"
#include "owned_names.hpp"
#include "vertex_numbers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace label_edges {

// What a name's owner goes by: its NameHash, whose bits follow the name's bytes too closely to
// pick from alone, mixed by a TabulationHash.
class NameOwnerHash {
public:
  explicit NameOwnerHash(RandomWords &random) : hash(random), mix(random) {}
  std::uint64_t operator()(std::string_view name) const { return mix(hash(name)); }

private:
  NameHash hash;
  TabulationHash mix;
};

// What SpreadKeys spreads: ids, each sent as its 8 bytes,
struct IdKeys {
  static constexpr bool kNames = false;
  using Key = std::uint64_t;
  using List = std::vector<std::uint64_t>;
  using Table = OwnedIds;
  using OwnerHash = TabulationHash;
};
// or names, each sent as its size and its bytes.
struct NameKeys {
  static constexpr bool kNames = true;
  using Key = std::string_view;
  using List = NameList;
  using Table = OwnedNames;
  using OwnerHash = NameOwnerHash;
};

// Numbers for EdgeReader that number nothing: each key read is kept, in the order read, for
// the rank that owns it.
template <class Keys> class KeysAsRead {
public:
  static constexpr bool kNames = Keys::kNames;
  explicit KeysAsRead(RandomWords &) {}
  void knowText(std::uint64_t) {}
  std::int32_t numberOf(typename Keys::Key key) {
    keys.push_back(key);
    if (edges != nullptr && full())
      edges->limit = edges->count();
    return 0;
  }
  void readAhead(const std::uint64_t *, std::size_t) const {}
  // From now on, once `most` keys are kept, or names of kMostText bytes, makes `read` full, so
  // that the reader stops for them to be taken.
  void fillAt(Edges &read, std::size_t most) {
    edges = &read;
    mostKeys = most;
  }

  // The keys read, in order: two an edge, one a line of a file of vertices.
  typename Keys::List keys;

private:
  static constexpr std::size_t kMostText = std::size_t{16} << 20;
  Edges *edges = nullptr;
  std::size_t mostKeys = 0;

  bool full() const {
    if constexpr (Keys::kNames)
      return keys.size() >= mostKeys || keys.textSize() >= kMostText;
    else
      return keys.size() >= mostKeys;
  }
};

// The keys this rank owns, and the steps every rank takes with the others to number them all
// in the order they first appear over the whole input. Every step marked collective must be
// taken by every rank at once.
template <class Keys> class SpreadKeys {
public:
  static constexpr bool kNames = Keys::kNames;
  using Key = typename Keys::Key;
  using List = typename Keys::List;
  // A name visited lies in a message that the next visit may replace.
  using KeptName = std::string;

  // `seed` is the same on every rank of `job`; the keys owned here, and what they bring, are
  // to stay within `budget` where one is given.
  SpreadKeys(const Job &job, std::uint64_t seed, const std::optional<Budget> &budget);
  SpreadKeys(const SpreadKeys &) = delete;
  SpreadKeys &operator=(const SpreadKeys &) = delete;

  // Collective: sends the first `count` keys of `read`, the next this rank has read, to their
  // owners, which keep the first place of each; `done` once this rank has read them all. True
  // once every rank is done; from then on it sends nothing. Once the keys owned here pass the
  // budget, keeps no more, and failure() says so.
  bool sendFirstPlaces(const List &read, std::size_t count, bool done);
  // Collective, once this rank has sent its last first places or stopped reading: takes its
  // part in every other rank's steps until each is done.
  void endFirstPlaces();
  // How many edges a rank reads between two steps of sending keys: 2^17, 16 MiB sent and
  // taken at some 128 bytes an edge, or within a budget, what an eighth of it holds, but for
  // small budgets never less than 2^12.
  std::int64_t batchEdges() const;
  // Where the keys owned here passed the budget: a failure that says so, with no place.
  const Outcome &failure() const { return overBudget; }
  // Collective, once every rank is done sending first places: numbers every vertex, over all
  // ranks, in the order of their first places. Fails on every rank past INT32_MAX vertices.
  Outcome numberAll();

  // Collective: the numbers of the first `count` keys of `read`, read here again, into
  // `numbers`; `done` once this rank has read them all. True once every rank is done. A key
  // with no number, from a file changed since, gets -1.
  bool numbersOf(const List &read, std::size_t count, std::vector<std::int32_t> &numbers,
                 bool done);
  // Collective, as endFirstPlaces(), for the numbers.
  void endNumbers();
  // Collective, once every rank is through numbersOf(): the numbers of `read`, in one step.
  void numbersOnce(const List &read, std::vector<std::int32_t> &numbers);

  // Once every vertex is numbered: keeps the keys owned here in increasing order with their
  // numbers, and frees the rest.
  void keepKeysInOrder();
  // On every rank but 0, once keepKeysInOrder(): hands the keys to rank 0 as its inKeyOrder()
  // asks, until rank 0 says it is through (endServing()).
  void serveKeys() const;
  // On rank 0: tells every rank serving keys that no more are asked for.
  void endServing() const;

  // As PieceLabelling takes Numbers: the vertices of every rank, once numbered.
  std::int32_t vertices() const { return allVertices; }
  void capDense(std::uint64_t) {}
  std::uint64_t bytes() const;
  std::uint64_t growthBytes() const;
  // As writeResults takes Numbers, on rank 0 while every other rank serves its keys:
  // visit(key, number) for every vertex of every rank, in increasing key order.
  template <class Visit, class Ahead = NoReadAhead>
  void inKeyOrder(Visit visit, Ahead ahead = {}) const;
  template <class Visit, class Ahead = NoReadAhead>
  void eachVertex(Visit visit, Ahead ahead = {}) const {
    inKeyOrder(visit, ahead);
  }

private:
  using Table = typename Keys::Table;

  const Job &job;
  RandomWords shared; // the same words on every rank
  typename Keys::OwnerHash ownerHash;
  RandomWords own;
  // The keys owned here, each with its first place, rank << placeBits | where among what that
  // rank read, until numberAll(); then with its number over every rank.
  Table table;
  // After keepKeysInOrder(): the keys owned here and their numbers, in key order.
  typename Table::InOrder keys;
  unsigned placeBits;
  std::uint64_t placesSent = 0; // keys this rank has read and sent on
  bool everyRankDone = false;
  bool numbered = false; // numberAll() is through: the keys owned here are all known
  std::int32_t allVertices = 0;
  std::optional<Budget> budget;
  Outcome overBudget;
  // What one step of sending keys holds, kept from step to step so that its blocks stay
  // resident rather than fault in anew each time.
  struct Scratch {
    List sorted, keysIn;
    std::vector<std::uint32_t> owners, from;
    std::vector<int> counts, inCounts;
    std::vector<std::uint64_t> placesOut, placesIn;
    std::vector<std::int32_t> answers, back;
    // Of names: the size of each sent and taken, and the bytes each rank sends and takes.
    std::vector<std::uint32_t> sizes, inSizes;
    std::vector<int> byteCounts, inByteCounts;
    std::vector<char> text;
  } scratch;

  // The rank that owns `key`.
  int ownerOf(Key key) const {
    __extension__ using Wide = unsigned __int128;
    return static_cast<int>((Wide{ownerHash(key)} * static_cast<unsigned>(job.ranks)) >> 64);
  }
  // Sorts the first `count` keys of `read` by owner into scratch.sorted, with the place in
  // `read` of each in scratch.from, and counts those of each rank in scratch.counts.
  void byOwner(const List &read, std::size_t count);
  // Collective: tells every rank how many values this one sends it, `counts`, and whether it
  // is done, and learns the same of each, into `inCounts`; true when every rank is done.
  bool tellCounts(const std::vector<int> &counts, bool done, std::vector<int> &inCounts) const;
  // Collective: sends rank r counts[r] values of `out`, in rank order, and takes into `in`
  // those every rank sends here, `inCounts[r]` from rank r.
  template <class T>
  void exchange(const std::vector<T> &out, const std::vector<int> &counts, std::vector<T> &in,
                const std::vector<int> &inCounts) const;
  // The same for keys, scratch.sorted sent and scratch.keysIn taken.
  void exchangeKeys();
  // visit(k, key, hash) for each of the keys of scratch.keysIn, its hash in the table, where
  // it reads the slot of the key kMostReadAhead on ahead.
  template <class Visit> void eachKeyTaken(Visit visit) const;

  // The bytes of a message of keys to rank 0: a MiB of them, or less with many ranks, for
  // rank 0 to hold one message of each within 16 MiB, but never less than 16 KiB.
  std::size_t messageBytes() const {
    return std::clamp<std::size_t>((std::size_t{1} << 20) / static_cast<std::size_t>(job.ranks),
                                   std::size_t{1} << 14, std::size_t{1} << 20);
  }
  // The keys in order from `at` on, into a message of messageBytes(), but at least one key
  // where any is left: of each, its number, then the key (of names, its size and bytes).
  std::string messageFrom(std::size_t &at) const;
  // The message of keys of rank `from` (itself on rank 0) from place `at` on.
  std::string askKeys(int from, std::size_t &at) const;
  // The keys of a message, with their numbers.
  static void keysOf(const std::string &message, std::vector<std::pair<Key, std::int32_t>> &into);
};

template <class Keys>
template <class Visit, class Ahead>
void SpreadKeys<Keys>::inKeyOrder(Visit visit, Ahead ahead) const {
  struct Stream {
    std::string message;
    std::vector<std::pair<Key, std::int32_t>> taken; // the keys of `message`
    std::size_t at = 0, next = 0; // the next of `taken`; rank 0's own: the next of `keys`
  };
  std::vector<Stream> streams(static_cast<std::size_t>(job.ranks));
  const auto refill = [this, &streams](int rank) {
    Stream &stream = streams[static_cast<std::size_t>(rank)];
    stream.at = 0;
    stream.message = askKeys(rank, stream.next);
    keysOf(stream.message, stream.taken);
  };
  using Head = std::pair<Key, int>; // the least key of a stream, and its rank
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  for (int rank = 0; rank < job.ranks; ++rank) {
    refill(rank);
    if (!streams[std::size_t(rank)].taken.empty())
      heads.push({streams[std::size_t(rank)].taken.front().first, rank});
  }
  while (!heads.empty()) {
    const int rank = heads.top().second;
    heads.pop();
    Stream &stream = streams[static_cast<std::size_t>(rank)];
    // What visit looks up goes ahead by stream: the streams visit by turns.
    if (stream.at + kVerticesAhead < stream.taken.size())
      ahead(stream.taken[stream.at + kVerticesAhead].second);
    const auto [key, number] = stream.taken[stream.at++];
    visit(key, number);
    if (stream.at == stream.taken.size())
      refill(rank);
    if (stream.at < stream.taken.size())
      heads.push({stream.taken[stream.at].first, rank});
  }
}

} // namespace label_edges
