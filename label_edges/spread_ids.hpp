// Ids spread over the ranks of a job: each rank owns the ids a hash every rank shares gives
// it, and keeps for them alone their first places in the input, their numbers and, at the
// end, their keys in order. No rank holds every vertex's id.
#pragma once

#include "edge_reader.hpp"
#include "failure.hpp"
#include "hashing.hpp"
#include "job.hpp"
#include "memory.hpp"
#include "owned_ids.hpp"
#include "vertex_numbers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace label_edges {

// Numbers for EdgeReader that number nothing: each id read is kept, in the order read, for the
// rank that owns it.
class IdsAsRead {
public:
  static constexpr bool kNames = false;
  explicit IdsAsRead(RandomWords &) {}
  void knowText(std::uint64_t) {}
  std::int32_t numberOf(std::uint64_t id) {
    ids.push_back(id);
    return 0;
  }
  void readAhead(const std::uint64_t *, std::size_t) const {}

  // The ids read: two an edge, in order, then those of a line the edges had no room for.
  std::vector<std::uint64_t> ids;
};

// The ids this rank owns, and the steps every rank takes with the others to number them all
// in the order they first appear over the whole input. Every step marked collective must be
// taken by every rank at once.
class SpreadIds {
public:
  static constexpr bool kNames = false;
  // `seed` is the same on every rank of `job`; the ids owned here, and what they bring, are
  // to stay within `budget` where one is given.
  SpreadIds(const Job &job, std::uint64_t seed, const std::optional<Budget> &budget);
  SpreadIds(const SpreadIds &) = delete;
  SpreadIds &operator=(const SpreadIds &) = delete;

  // Collective: sends the first `count` ids of `ids`, the next this rank has read, to their
  // owners, which keep the first place of each; `done` once this rank has read them all. True
  // once every rank is done; from then on it sends nothing. Once the ids owned here pass the
  // budget, keeps no more, and failure() says so.
  bool sendFirstPlaces(const std::vector<std::uint64_t> &ids, std::size_t count, bool done);
  // Collective, once this rank has sent its last first places or stopped reading: takes its
  // part in every other rank's steps until each is done.
  void endFirstPlaces();
  // How many edges a rank reads between two steps of sending ids: 2^17, 16 MiB sent and
  // taken at some 128 bytes an edge, or within a budget, what an eighth of it holds, but for
  // small budgets never less than 2^12.
  std::int64_t batchEdges() const;
  // Where the ids owned here passed the budget: a failure that says so, with no place.
  const Outcome &failure() const { return overBudget; }
  // Collective, once every rank is done sending first places: numbers every vertex, over all
  // ranks, in the order of their first places. Fails on every rank past INT32_MAX vertices.
  Outcome numberAll();

  // Collective: the numbers of the first `count` ids of `ids`, read here again, into
  // `numbers`; `done` once this rank has read them all. True once every rank is done. An id
  // with no number, from a file changed since, gets -1.
  bool numbersOf(const std::vector<std::uint64_t> &ids, std::size_t count,
                 std::vector<std::int32_t> &numbers, bool done);
  // Collective, as endFirstPlaces(), for the numbers.
  void endNumbers();

  // Once every vertex is numbered: keeps the ids owned here in increasing order with their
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
  // visit(id, number) for every vertex of every rank, in increasing id order.
  template <class Visit, class Ahead = NoReadAhead>
  void inKeyOrder(Visit visit, Ahead ahead = {}) const;
  template <class Visit, class Ahead = NoReadAhead>
  void eachVertex(Visit visit, Ahead ahead = {}) const {
    inKeyOrder(visit, ahead);
  }

private:
  // The keys a message to rank 0 holds: a MiB of them, or fewer with many ranks, for rank 0
  // to hold one message of each within 16 MiB, but never fewer than 2^10.
  std::size_t keysAsked() const {
    return std::clamp<std::size_t>((std::size_t{1} << 20) / static_cast<std::size_t>(job.ranks),
                                   std::size_t{1} << 10, std::size_t{1} << 16);
  }

  const Job &job;
  RandomWords shared; // the same words on every rank
  TabulationHash ownerHash;
  RandomWords own;
  // The ids owned here, each with its first place, rank << placeBits | where among what that
  // rank read, until numberAll(); then with its number over every rank.
  OwnedIds table;
  // After keepKeysInOrder(): the ids owned here and their numbers, by id.
  VertexArray<OwnedIds::IdAndValue> keys;
  unsigned placeBits;
  std::uint64_t placesSent = 0; // ids this rank has read and sent on
  bool everyRankDone = false;
  bool numbered = false; // numberAll() is through: the ids owned here are all known
  std::int32_t allVertices = 0;
  std::optional<Budget> budget;
  Outcome overBudget;
  // An id sent for its first place: the rank that read it, above placeBits bits of where
  // among what that rank read.
  struct PlaceSent {
    std::uint64_t id, place;
  };
  // What one step of sending ids holds, kept from step to step so that its blocks stay
  // resident rather than fault in anew each time.
  struct Scratch {
    std::vector<std::uint64_t> sorted, idsIn;
    std::vector<std::uint32_t> owners, from;
    std::vector<int> counts, inCounts;
    std::vector<PlaceSent> placesOut, placesIn;
    std::vector<std::int32_t> answers, back;
  } scratch;

  // The rank that owns `id`.
  int ownerOf(std::uint64_t id) const {
    __extension__ using Wide = unsigned __int128;
    return static_cast<int>((Wide{ownerHash(id)} * static_cast<unsigned>(job.ranks)) >> 64);
  }
  // Sorts the first `count` ids of `ids` by owner into scratch.sorted, with the place in `ids`
  // of each in scratch.from, and counts those of each rank in scratch.counts.
  void byOwner(const std::vector<std::uint64_t> &ids, std::size_t count);
  // Collective: tells every rank how many values this one sends it, `counts`, and whether it
  // is done, and learns the same of each, into `inCounts`; true when every rank is done.
  bool tellCounts(const std::vector<int> &counts, bool done, std::vector<int> &inCounts) const;
  // Collective: sends rank r counts[r] values of `out`, in rank order, and takes into `in`
  // those every rank sends here, `inCounts[r]` from rank r.
  template <class T>
  void exchange(const std::vector<T> &out, const std::vector<int> &counts, std::vector<T> &in,
                const std::vector<int> &inCounts) const;

  // The keys of rank `from` from place `at` on, a message of them at most (serveKeys()).
  void askKeys(int from, std::vector<OwnedIds::IdAndValue> &into) const;
};

template <class Visit, class Ahead> void SpreadIds::inKeyOrder(Visit visit, Ahead ahead) const {
  struct Stream {
    std::vector<OwnedIds::IdAndValue> taken;
    std::size_t at = 0, mine = 0; // rank 0's own: the next of `keys`
  };
  std::vector<Stream> streams(static_cast<std::size_t>(job.ranks));
  const auto refill = [this, &streams](int rank) {
    Stream &stream = streams[static_cast<std::size_t>(rank)];
    stream.at = 0;
    if (rank != 0)
      return askKeys(rank, stream.taken);
    const std::size_t size = std::min(keysAsked(), keys.size() - stream.mine);
    stream.taken.assign(keys.begin() + static_cast<std::ptrdiff_t>(stream.mine),
                        keys.begin() + static_cast<std::ptrdiff_t>(stream.mine + size));
    stream.mine += size;
  };
  using Head = std::pair<std::uint64_t, int>; // the least id of a stream, and its rank
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  for (int rank = 0; rank < job.ranks; ++rank) {
    refill(rank);
    if (!streams[std::size_t(rank)].taken.empty())
      heads.push({streams[std::size_t(rank)].taken.front().id, rank});
  }
  while (!heads.empty()) {
    const int rank = heads.top().second;
    heads.pop();
    Stream &stream = streams[static_cast<std::size_t>(rank)];
    // What visit looks up goes ahead by stream: the streams visit by turns.
    if (stream.at + kVerticesAhead < stream.taken.size())
      ahead(static_cast<std::int32_t>(stream.taken[stream.at + kVerticesAhead].value));
    const OwnedIds::IdAndValue &key = stream.taken[stream.at++];
    visit(key.id, static_cast<std::int32_t>(key.value));
    if (stream.at == stream.taken.size())
      refill(rank);
    if (stream.at < stream.taken.size())
      heads.push({stream.taken[stream.at].id, rank});
  }
}

} // namespace label_edges
