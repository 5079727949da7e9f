#include "spread_keys.hpp"

#include "forest_merge.hpp"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

namespace label_edges {

namespace {

// A type of MPI's for values of T, sent as their bytes.
template <class T> class BytesType {
public:
  BytesType() {
    MPI_Type_contiguous(static_cast<int>(sizeof(T)), MPI_BYTE, &type);
    MPI_Type_commit(&type);
  }
  BytesType(const BytesType &) = delete;
  BytesType &operator=(const BytesType &) = delete;
  ~BytesType() { MPI_Type_free(&type); }
  MPI_Datatype get() const { return type; }

private:
  MPI_Datatype type{};
};

// Where each rank's values start among values counted by rank in `counts`.
std::vector<int> startsOf(const std::vector<int> &counts) {
  std::vector<int> starts(counts.size(), 0);
  std::partial_sum(counts.begin(), counts.end() - 1, starts.begin() + 1);
  return starts;
}

constexpr int kAskTag = 1, kTextTag = 2;

// The bits below a rank's number in a first place: all but those its largest number takes.
unsigned placeBitsFor(int ranks) {
  unsigned rankBits = 1;
  while ((ranks - 1) >> rankBits != 0)
    ++rankBits;
  return 64 - rankBits;
}

// The bytes of the keys of `list`, with their room to grow.
std::uint64_t bytesOf(const std::vector<std::uint64_t> &list) {
  return sizeof(std::uint64_t) * std::uint64_t{list.capacity()};
}
std::uint64_t bytesOf(const NameList &list) {
  return list.bytes();
}
// The bytes of the keys of `list` themselves: of names, their text.
std::size_t textOf(const std::vector<std::uint64_t> &) {
  return 0;
}
std::size_t textOf(const NameList &list) {
  return list.textSize();
}

} // namespace

template <class Keys>
SpreadKeys<Keys>::SpreadKeys(const Job &ofJob, std::uint64_t seed,
                             const std::optional<Budget> &within)
    : job(ofJob), shared(seed), ownerHash(shared), table(own), placeBits(placeBitsFor(job.ranks)),
      budget(within) {}

template <class Keys> void SpreadKeys<Keys>::byOwner(const List &read, std::size_t count) {
  std::vector<std::uint32_t> &from = scratch.from, &owners = scratch.owners;
  std::vector<int> &counts = scratch.counts;
  counts.assign(static_cast<std::size_t>(job.ranks), 0);
  owners.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    owners[i] = static_cast<std::uint32_t>(ownerOf(read[i]));
    ++counts[owners[i]];
  }
  std::vector<int> next = startsOf(counts);
  from.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    from[static_cast<std::size_t>(next[owners[i]]++)] = static_cast<std::uint32_t>(i);
  List &out = scratch.sorted;
  out.clear();
  for (std::size_t k = 0; k < count; ++k)
    out.push_back(read[from[k]]);
}

template <class Keys>
bool SpreadKeys<Keys>::tellCounts(const std::vector<int> &counts, bool done,
                                  std::vector<int> &inCounts) const {
  const auto ranks = static_cast<std::size_t>(job.ranks);
  std::vector<int> told(2 * ranks), heard(2 * ranks);
  for (std::size_t r = 0; r < ranks; ++r) {
    told[2 * r] = counts[r];
    told[2 * r + 1] = done ? 1 : 0;
  }
  MPI_Alltoall(told.data(), 2, MPI_INT, heard.data(), 2, MPI_INT, MPI_COMM_WORLD);
  inCounts.resize(ranks);
  bool all = true;
  for (std::size_t r = 0; r < ranks; ++r) {
    inCounts[r] = heard[2 * r];
    all = all && heard[2 * r + 1] == 1;
  }
  return all;
}

template <class Keys>
template <class T>
void SpreadKeys<Keys>::exchange(const std::vector<T> &out, const std::vector<int> &counts,
                                std::vector<T> &in, const std::vector<int> &inCounts) const {
  const BytesType<T> type;
  in.resize(std::accumulate(inCounts.begin(), inCounts.end(), std::size_t{0},
                            [](std::size_t sum, int count) { return sum + std::size_t(count); }));
  const std::vector<int> starts = startsOf(counts), inStarts = startsOf(inCounts);
  MPI_Alltoallv(out.data(), counts.data(), starts.data(), type.get(), in.data(), inCounts.data(),
                inStarts.data(), type.get(), MPI_COMM_WORLD);
}

template <class Keys> void SpreadKeys<Keys>::exchangeKeys() {
  if constexpr (!Keys::kNames) {
    exchange(scratch.sorted, scratch.counts, scratch.keysIn, scratch.inCounts);
  } else {
    // The sizes go first, then the bytes; a rank's names to another are at most the 16 MiB of
    // a batch and two lines more, which an int counts.
    const NameList &out = scratch.sorted;
    const auto ranks = static_cast<std::size_t>(job.ranks);
    scratch.sizes.resize(out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
      scratch.sizes[k] = static_cast<std::uint32_t>(out[k].size());
    exchange(scratch.sizes, scratch.counts, scratch.inSizes, scratch.inCounts);
    const auto bytesBy = [ranks](const std::vector<std::uint32_t> &sizes,
                                 const std::vector<int> &counts, std::vector<int> &bytes) {
      bytes.assign(ranks, 0);
      for (std::size_t r = 0, k = 0; r < ranks; ++r)
        for (int n = 0; n < counts[r]; ++n)
          bytes[r] += static_cast<int>(sizes[k++]);
    };
    bytesBy(scratch.sizes, scratch.counts, scratch.byteCounts);
    bytesBy(scratch.inSizes, scratch.inCounts, scratch.inByteCounts);
    // Every rank's names to this one may pass what an int counts: each pair of ranks sends its
    // own, to where its bytes start.
    std::vector<char> &text = scratch.text;
    text.resize(
        std::accumulate(scratch.inByteCounts.begin(), scratch.inByteCounts.end(), std::size_t{0}));
    std::vector<MPI_Request> requests(2 * ranks, MPI_REQUEST_NULL);
    for (std::size_t r = 0, sent = 0, taken = 0; r < ranks; ++r) {
      const int rank = static_cast<int>(r);
      MPI_Irecv(text.data() + taken, scratch.inByteCounts[r], MPI_BYTE, rank, kTextTag,
                MPI_COMM_WORLD, &requests[2 * r]);
      MPI_Isend(out.allText().data() + sent, scratch.byteCounts[r], MPI_BYTE, rank, kTextTag,
                MPI_COMM_WORLD, &requests[2 * r + 1]);
      taken += static_cast<std::size_t>(scratch.inByteCounts[r]);
      sent += static_cast<std::size_t>(scratch.byteCounts[r]);
    }
    MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
    scratch.keysIn.assign(text, scratch.inSizes);
  }
}

template <class Keys>
template <class Visit>
void SpreadKeys<Keys>::eachKeyTaken(Visit visit) const {
  const List &in = scratch.keysIn;
  std::uint64_t hashes[kMostReadAhead];
  for (std::size_t first = 0; first < in.size(); first += kMostReadAhead) {
    const std::size_t last = std::min(in.size(), first + kMostReadAhead);
    for (std::size_t i = first; i < last; ++i) {
      hashes[i - first] = table.hashOf(in[i]);
      table.readAhead(hashes[i - first]);
    }
    for (std::size_t i = first; i < last; ++i)
      visit(i, in[i], hashes[i - first]);
  }
}

template <class Keys>
bool SpreadKeys<Keys>::sendFirstPlaces(const List &read, std::size_t count, bool done) {
  if (everyRankDone)
    return true;
  std::vector<std::uint32_t> &from = scratch.from;
  std::vector<int> &counts = scratch.counts, &inCounts = scratch.inCounts;
  byOwner(read, count);
  std::vector<std::uint64_t> &out = scratch.placesOut, &in = scratch.placesIn;
  out.resize(count);
  // A rank's places lie below its number's bits: with the largest jobs, some billions of keys.
  if (placesSent + count >= std::uint64_t{1} << placeBits && !overBudget)
    overBudget = Failure{job.name(), std::string("more ") + (Keys::kNames ? "names" : "ids") +
                                         " than " + std::to_string(std::uint64_t{1} << placeBits) +
                                         " on one rank; give more ranks"};
  const std::uint64_t rankPlace = std::uint64_t(job.rank) << placeBits;
  for (std::size_t i = 0; i < count; ++i)
    out[i] = rankPlace | (placesSent + from[i]);
  placesSent += count;
  everyRankDone = tellCounts(counts, done, inCounts);
  exchangeKeys();
  exchange(out, counts, in, inCounts);
  const List &keysIn = scratch.keysIn;
  // What the keys owned here take, with room for the table's growth where these may bring it,
  // and for what this rank sends and takes; past the budget, they are kept no more.
  const std::uint64_t held =
      bytes() + (table.growsWithin(keysIn.size(), textOf(keysIn)) ? growthBytes() : 0) +
      2 * (bytesOf(scratch.sorted) + bytesOf(keysIn) +
           sizeof(std::uint64_t) * (out.capacity() + in.capacity()));
  if (!overBudget && budget && held > budget->bytes)
    overBudget = Failure{job.name(),
                         "--memory " + shown(budget->given) + " is too small for the " +
                             std::to_string(table.size()) +
                             " vertices this rank owns so far; give at least " + mebibytes(held),
                         true};
  if (overBudget)
    return everyRankDone;
  eachKeyTaken([this, &in](std::size_t i, Key key, std::uint64_t hash) {
    std::uint64_t &least = table.valueOf(key, hash, in[i]);
    least = std::min(least, in[i]);
  });
  return everyRankDone;
}

template <class Keys> void SpreadKeys<Keys>::endFirstPlaces() {
  const List none;
  while (!sendFirstPlaces(none, 0, true)) {
  }
}

template <class Keys> void SpreadKeys<Keys>::endNumbers() {
  std::vector<std::int32_t> none;
  while (!numbersOf({}, 0, none, true)) {
  }
}

template <class Keys>
void SpreadKeys<Keys>::numbersOnce(const List &read, std::vector<std::int32_t> &numbers) {
  everyRankDone = false;
  numbersOf(read, read.size(), numbers, true);
}

template <class Keys> Outcome SpreadKeys<Keys>::numberAll() {
  scratch = {};
  // A first place over the whole input: after every place the ranks before its own read.
  const auto ranks = static_cast<std::size_t>(job.ranks);
  std::vector<std::uint64_t> readBefore(ranks + 1, 0);
  MPI_Allgather(&placesSent, 1, MPI_UINT64_T, readBefore.data() + 1, 1, MPI_UINT64_T,
                MPI_COMM_WORLD);
  std::partial_sum(readBefore.begin(), readBefore.end(), readBefore.begin());
  const std::uint64_t placeMask = (std::uint64_t{1} << placeBits) - 1, places = readBefore.back();
  // The first places fall in kBuckets equal ranges of the whole input's; each rank numbers
  // those of a run of ranges holding about as many as every other, after those of the ranks
  // before it. The first places crowd the start of the input, where most vertices first appear.
  constexpr std::size_t kBuckets = std::size_t{1} << 12;
  __extension__ using Wide = unsigned __int128;
  const auto bucketOf = [places](std::uint64_t place) {
    return static_cast<std::size_t>(Wide{place} * kBuckets / places);
  };
  std::vector<std::uint64_t> inBucket(kBuckets, 0);
  table.eachKey([&](Key, std::uint64_t &place) {
    place = readBefore[place >> placeBits] + (place & placeMask);
    ++inBucket[bucketOf(place)];
  });
  MPI_Allreduce(MPI_IN_PLACE, inBucket.data(), static_cast<int>(kBuckets), MPI_UINT64_T, MPI_SUM,
                MPI_COMM_WORLD);
  const std::uint64_t all = std::accumulate(inBucket.begin(), inBucket.end(), std::uint64_t{0});
  if (all > std::uint64_t{INT32_MAX})
    return Failure{"", "more than " + std::to_string(INT32_MAX) + " vertices"};
  allVertices = static_cast<std::int32_t>(all);
  std::vector<std::uint32_t> numberer(kBuckets);
  for (std::size_t bucket = 0, before = 0; bucket < kBuckets; before += inBucket[bucket++])
    numberer[bucket] =
        static_cast<std::uint32_t>(Wide{before} * ranks / std::max<std::uint64_t>(all, 1));
  const auto numbererOf = [&](std::uint64_t place) { return numberer[bucketOf(place)]; };
  std::vector<int> counts(ranks, 0), inCounts;
  table.eachKey([&](Key, std::uint64_t place) { ++counts[numbererOf(place)]; });
  std::vector<int> next = startsOf(counts);
  std::vector<std::uint64_t> out(table.size()), in;
  table.eachKey([&](Key, std::uint64_t place) {
    out[static_cast<std::size_t>(next[numbererOf(place)]++)] = place;
  });
  everyRankDone = false; // for numbersOf()
  numbered = true;
  tellCounts(counts, true, inCounts);
  exchange(out, counts, in, inCounts);
  decltype(out)().swap(out);
  std::uint64_t mine = in.size(), before = 0;
  MPI_Exscan(&mine, &before, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  if (job.rank == 0)
    before = 0;
  // The first places numbered here, in order, after those of the ranks before: sorted, which
  // takes room by their count, where their range may be most of the input's.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> inOrder(in.size()); // place, where in `in`
  for (std::size_t k = 0; k < in.size(); ++k)
    inOrder[k] = {in[k], static_cast<std::uint32_t>(k)};
  decltype(in)().swap(in);
  std::sort(inOrder.begin(), inOrder.end());
  std::vector<std::int32_t> numbers(inOrder.size()), back;
  for (std::size_t k = 0; k < inOrder.size(); ++k)
    numbers[inOrder[k].second] = static_cast<std::int32_t>(before + k);
  decltype(inOrder)().swap(inOrder);
  exchange(numbers, inCounts, back, counts);
  // The numbers come back as the places went, in the order of the slots by numberer.
  next = startsOf(counts);
  table.eachKey([&](Key, std::uint64_t &place) {
    place = static_cast<std::uint64_t>(back[static_cast<std::size_t>(next[numbererOf(place)]++)]);
  });
  return std::nullopt;
}

template <class Keys>
bool SpreadKeys<Keys>::numbersOf(const List &read, std::size_t count,
                                 std::vector<std::int32_t> &numbers, bool done) {
  if (everyRankDone) {
    numbers.clear();
    return true;
  }
  std::vector<std::uint32_t> &from = scratch.from;
  std::vector<int> &counts = scratch.counts, &inCounts = scratch.inCounts;
  byOwner(read, count);
  everyRankDone = tellCounts(counts, done, inCounts);
  exchangeKeys();
  std::vector<std::int32_t> &answers = scratch.answers, &back = scratch.back;
  answers.resize(scratch.keysIn.size());
  eachKeyTaken([this, &answers](std::size_t i, Key key, std::uint64_t hash) {
    const std::uint64_t *number = table.find(key, hash);
    answers[i] = number == nullptr ? -1 : static_cast<std::int32_t>(*number);
  });
  exchange(answers, inCounts, back, counts);
  numbers.resize(count);
  for (std::size_t k = 0; k < count; ++k)
    numbers[from[k]] = back[k];
  return everyRankDone;
}

template <class Keys> void SpreadKeys<Keys>::keepKeysInOrder() {
  scratch = {};
  keys = table.takeInKeyOrder();
}

template <class Keys> std::string SpreadKeys<Keys>::messageFrom(std::size_t &at) const {
  std::string message;
  while (at < keys.size() && message.size() < messageBytes()) {
    put(message, static_cast<std::int32_t>(keys.valueAt(at)));
    if constexpr (Keys::kNames)
      putText(message, keys.keyAt(at));
    else
      put(message, keys.keyAt(at));
    ++at;
  }
  return message;
}

template <class Keys>
void SpreadKeys<Keys>::keysOf(const std::string &message,
                              std::vector<std::pair<Key, std::int32_t>> &into) {
  into.clear();
  for (std::size_t at = 0; at < message.size();) {
    std::int32_t number = 0;
    get(message, at, number);
    Key key{};
    if constexpr (Keys::kNames)
      key = getText(message, at);
    else
      get(message, at, key);
    into.emplace_back(key, number);
  }
}

template <class Keys> void SpreadKeys<Keys>::serveKeys() const {
  std::size_t at = 0;
  for (;;) {
    int ask = 0;
    MPI_Recv(&ask, 1, MPI_INT, 0, kAskTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (ask == 0)
      return;
    const std::string message = messageFrom(at);
    if (message.empty())
      at = 0; // these keys are through; a next pass starts again
    job.sendBytes(message, 0);
  }
}

template <class Keys> std::string SpreadKeys<Keys>::askKeys(int from, std::size_t &at) const {
  if (from == 0)
    return messageFrom(at);
  int ask = 1;
  MPI_Send(&ask, 1, MPI_INT, from, kAskTag, MPI_COMM_WORLD);
  return job.receiveBytes(from);
}

template <class Keys> void SpreadKeys<Keys>::endServing() const {
  int ask = 0;
  for (int rank = 1; rank < job.ranks; ++rank)
    MPI_Send(&ask, 1, MPI_INT, rank, kAskTag, MPI_COMM_WORLD);
}

template <class Keys> std::int64_t SpreadKeys<Keys>::batchEdges() const {
  constexpr std::uint64_t kMost = std::uint64_t{1} << 17, kLeast = std::uint64_t{1} << 12;
  constexpr std::uint64_t kBytesAnEdge = 128;
  const std::uint64_t fits = budget ? budget->bytes / 8 / kBytesAnEdge : kMost;
  return static_cast<std::int64_t>(std::clamp(fits, kLeast, kMost));
}

template <class Keys> std::uint64_t SpreadKeys<Keys>::bytes() const {
  return table.bytes() + keys.bytes();
}

template <class Keys> std::uint64_t SpreadKeys<Keys>::growthBytes() const {
  return numbered ? 0 : table.growthBytes();
}

template class SpreadKeys<IdKeys>;
template class SpreadKeys<NameKeys>;

} // namespace label_edges
