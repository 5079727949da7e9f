/*
 * Gives every distinct id of a job a number by first appearance, with the ids divided among MPI
 * ranks by hash. Batches of ids go to their owners through sendFirstPlaces() until every rank is
 * done, numberAll() turns the first places kept in the table into numbers, and numbersOf() then
 * answers lookups batch by batch. keepKeysInOrder() and serveKeys() last hand the sorted ids to
 * rank 0. The batch steps share the scratch buffers and everyRankDone, so their order matters, and
 * a rank that skipped a collective step would leave the others waiting.
 */
#include "spread_ids.hpp"

#include <mpi.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace label_edges {

namespace {

// A type of MPI's for values of T, sent as their bytes.
template <class T> class BytesType {
public:
  BytesType() {
    MPI_Type_contiguous(static_cast<int>(sizeof(T)), MPI_BYTE, &type);
    // MPI takes a derived type in communication only once it is committed.
    MPI_Type_commit(&type);
  }
  // A copy would hold the same MPI handle and free it a second time.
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
  // The last count is left out, as nothing starts after it: counts 3, 0, 2 give starts 0, 3, 3.
  // There has to be at least one count.
  std::partial_sum(counts.begin(), counts.end() - 1, starts.begin() + 1);
  return starts;
}

constexpr int kAskTag = 1;

// The bits below a rank's number in a first place: all but those its largest number takes.
unsigned placeBitsFor(int ranks) {
  // Starts at 1 even for a single rank, since 64 place bits would make the shifts by placeBits
  // undefined. With 5 ranks the largest number, 4, takes 3 bits, which leaves 61.
  unsigned rankBits = 1;
  while ((ranks - 1) >> rankBits != 0)
    ++rankBits;
  return 64 - rankBits;
}

} // namespace

// ownerHash draws its words from the shared seed, so that every rank finds the same owner for an
// id; the table draws from words of this rank's own. The job is held by reference and has to
// outlive this object.
SpreadIds::SpreadIds(const Job &ofJob, std::uint64_t seed, const std::optional<Budget> &within)
    : job(ofJob), shared(seed), ownerHash(shared), table(own), placeBits(placeBitsFor(job.ranks)),
      budget(within) {}

// A counting sort that keeps the reading order within each owner. With two ranks, ids a, b, c
// owned by 1, 0, 1 give counts 1, 2, then b, a, c in sorted and 1, 0, 2 in from.
void SpreadIds::byOwner(const std::vector<std::uint64_t> &ids, std::size_t count) {
  std::vector<std::uint64_t> &out = scratch.sorted;
  std::vector<std::uint32_t> &from = scratch.from, &owners = scratch.owners;
  std::vector<int> &counts = scratch.counts;
  counts.assign(static_cast<std::size_t>(job.ranks), 0);
  owners.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    owners[i] = static_cast<std::uint32_t>(ownerOf(ids[i]));
    ++counts[owners[i]];
  }
  std::vector<int> next = startsOf(counts);
  out.resize(count);
  from.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(next[owners[i]]++);
    out[at] = ids[i];
    from[at] = static_cast<std::uint32_t>(i);
  }
}

bool SpreadIds::tellCounts(const std::vector<int> &counts, bool done,
                           std::vector<int> &inCounts) const {
  const auto ranks = static_cast<std::size_t>(job.ranks);
  // The count and the done flag for a rank travel as a pair, so one all-to-all both sizes the
  // coming exchange and settles whether it is the last.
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

template <class T>
void SpreadIds::exchange(const std::vector<T> &out, const std::vector<int> &counts,
                         std::vector<T> &in, const std::vector<int> &inCounts) const {
  const BytesType<T> type;
  // inCounts has to come from tellCounts() or from an exchange being reversed, since both sides
  // must agree on the sizes. MPI takes counts and starts as int, so the values of one step must
  // fit one.
  in.resize(static_cast<std::size_t>(std::accumulate(inCounts.begin(), inCounts.end(), 0)));
  const std::vector<int> starts = startsOf(counts), inStarts = startsOf(inCounts);
  MPI_Alltoallv(out.data(), counts.data(), starts.data(), type.get(), in.data(), inCounts.data(),
                inStarts.data(), type.get(), MPI_COMM_WORLD);
}

bool SpreadIds::sendFirstPlaces(const std::vector<std::uint64_t> &ids, std::size_t count,
                                bool done) {
  // Every rank learns in the same step that all are done, so all of them stop communicating
  // together and none waits here.
  if (everyRankDone)
    return true;
  std::vector<std::uint64_t> &sorted = scratch.sorted;
  std::vector<std::uint32_t> &from = scratch.from;
  std::vector<int> &counts = scratch.counts, &inCounts = scratch.inCounts;
  byOwner(ids, count);
  std::vector<PlaceSent> &out = scratch.placesOut, &in = scratch.placesIn;
  out.resize(count);
  // A rank's places lie below its number's bits: with the largest jobs, some billions of ids.
  if (placesSent + count >= std::uint64_t{1} << placeBits && !overBudget)
    overBudget =
        Failure{job.name(), "more ids than " + std::to_string(std::uint64_t{1} << placeBits) +
                                " on one rank; give more ranks"};
  // With the rank on top, places compare in input order, since a lower rank's shares come first.
  // On rank 2, after 100 ids sent, the id at 5 in the batch gets 2 << placeBits | 105.
  const std::uint64_t rankPlace = std::uint64_t(job.rank) << placeBits;
  for (std::size_t i = 0; i < count; ++i)
    out[i] = {sorted[i], rankPlace | (placesSent + from[i])};
  placesSent += count;
  everyRankDone = tellCounts(counts, done, inCounts);
  exchange(out, counts, in, inCounts);
  // What the ids owned here take, with room for the table's growth where these may bring it,
  // and for what this rank sends and takes; past the budget, they are kept no more.
  const std::uint64_t held = bytes() + (table.growsWithin(in.size()) ? growthBytes() : 0) +
                             2 * sizeof(PlaceSent) * (out.capacity() + in.capacity());
  // Checked only after the exchange, and the first failure is kept. The budget is this rank's own
  // matter: the others may be well within theirs.
  if (!overBudget && budget && held > budget->bytes)
    overBudget = Failure{job.name(),
                         "--memory " + shown(budget->given) + " is too small for the " +
                             std::to_string(table.size()) +
                             " vertices this rank owns so far; give at least " + mebibytes(held),
                         true};
  // A rank over its budget still takes part in each exchange and reports when all are done;
  // leaving early would hang the others.
  if (overBudget)
    return everyRankDone;
  std::uint64_t ahead[kMostReadAhead];
  for (std::size_t first = 0; first < in.size(); first += kMostReadAhead) {
    const std::size_t last = std::min(in.size(), first + kMostReadAhead);
    for (std::size_t i = first; i < last; ++i)
      ahead[i - first] = in[i].id;
    table.readAhead(ahead, last - first);
    for (std::size_t i = first; i < last; ++i) {
      // The minimum is needed because ranks read at the same time: a late batch from rank 0 can
      // bring an earlier place than one already kept from rank 1.
      std::uint64_t &least = table.valueOf(in[i].id, in[i].place);
      least = std::min(least, in[i].place);
    }
  }
  return everyRankDone;
}

void SpreadIds::endFirstPlaces() {
  const std::vector<std::uint64_t> none;
  // Each round sends nothing but still owns ids for others, so it takes in what they send.
  while (!sendFirstPlaces(none, 0, true)) {
  }
}

void SpreadIds::endNumbers() {
  std::vector<std::int32_t> none;
  while (!numbersOf({}, 0, none, true)) {
  }
}

Outcome SpreadIds::numberAll() {
  scratch = {};
  // A first place over the whole input: after every place the ranks before its own read.
  const auto ranks = static_cast<std::size_t>(job.ranks);
  // One entry more than ranks, so that the sums start at 0 and end with the total: 10, 20 and 5
  // ids sent give 0, 10, 30, 35.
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
  // The 128-bit product cannot overflow, and a place below places always falls below kBuckets.
  // places is 0 only when no id was sent, and then the table has no entry to ask about.
  const auto bucketOf = [places](std::uint64_t place) {
    return static_cast<std::size_t>(Wide{place} * kBuckets / places);
  };
  std::vector<std::uint64_t> inBucket(kBuckets, 0);
  table.eachId([&](std::uint64_t, std::uint64_t &place) {
    // The place is rewritten in the table itself, and the passes below rely on it. With 10 ids
    // read by rank 0, place 4 of rank 1 becomes 14.
    place = readBefore[place >> placeBits] + (place & placeMask);
    ++inBucket[bucketOf(place)];
  });
  MPI_Allreduce(MPI_IN_PLACE, inBucket.data(), static_cast<int>(kBuckets), MPI_UINT64_T, MPI_SUM,
                MPI_COMM_WORLD);
  const std::uint64_t all = std::accumulate(inBucket.begin(), inBucket.end(), std::uint64_t{0});
  // The sums are the same on every rank, so all of them fail here together or none does.
  if (all > std::uint64_t{INT32_MAX})
    return Failure{"", "more than " + std::to_string(INT32_MAX) + " vertices"};
  allVertices = static_cast<std::int32_t>(all);
  std::vector<std::uint32_t> numberer(kBuckets);
  // With 4 ranks and 100 vertices, a bucket with 50 before it goes to rank 50 * 4 / 100 = 2. Empty
  // buckets after the last vertex come out as ranks, one past the last rank, but no place falls in
  // them to look that up.
  for (std::size_t bucket = 0, before = 0; bucket < kBuckets; before += inBucket[bucket++])
    numberer[bucket] =
        static_cast<std::uint32_t>(Wide{before} * ranks / std::max<std::uint64_t>(all, 1));
  const auto numbererOf = [&](std::uint64_t place) { return numberer[bucketOf(place)]; };
  std::vector<int> counts(ranks, 0), inCounts;
  table.eachId([&](std::uint64_t, std::uint64_t place) { ++counts[numbererOf(place)]; });
  std::vector<int> next = startsOf(counts);
  std::vector<std::uint64_t> out(table.size()), in;
  table.eachId([&](std::uint64_t, std::uint64_t place) {
    out[static_cast<std::size_t>(next[numbererOf(place)]++)] = place;
  });
  everyRankDone = false; // for numbersOf()
  numbered = true;
  tellCounts(counts, true, inCounts);
  exchange(out, counts, in, inCounts);
  decltype(out)().swap(out);
  std::uint64_t mine = in.size(), before = 0;
  MPI_Exscan(&mine, &before, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
  // MPI_Exscan leaves the result on rank 0 undefined.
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
  // Each number goes where its place arrived, not where it sorted, so that the answers can go back
  // in order. With before at 100, places 40, 12, 30 get 102, 100, 101.
  for (std::size_t k = 0; k < inOrder.size(); ++k)
    numbers[inOrder[k].second] = static_cast<std::int32_t>(before + k);
  decltype(inOrder)().swap(inOrder);
  exchange(numbers, inCounts, back, counts);
  // The numbers come back as the places went, in the order of the slots by numberer.
  next = startsOf(counts);
  // Depends on eachId() visiting in the same order as when out was filled. Each place is read to
  // find its numberer before its number overwrites it.
  table.eachId([&](std::uint64_t, std::uint64_t &place) {
    place = static_cast<std::uint64_t>(back[static_cast<std::size_t>(next[numbererOf(place)]++)]);
  });
  return std::nullopt;
}

bool SpreadIds::numbersOf(const std::vector<std::uint64_t> &ids, std::size_t count,
                          std::vector<std::int32_t> &numbers, bool done) {
  if (everyRankDone) {
    numbers.clear();
    return true;
  }
  std::vector<std::uint64_t> &sorted = scratch.sorted, &in = scratch.idsIn;
  std::vector<std::uint32_t> &from = scratch.from;
  std::vector<int> &counts = scratch.counts, &inCounts = scratch.inCounts;
  byOwner(ids, count);
  everyRankDone = tellCounts(counts, done, inCounts);
  exchange(sorted, counts, in, inCounts);
  std::vector<std::int32_t> &answers = scratch.answers, &back = scratch.back;
  answers.resize(in.size());
  for (std::size_t first = 0; first < in.size(); first += kMostReadAhead) {
    const std::size_t last = std::min(in.size(), first + kMostReadAhead);
    table.readAhead(in.data() + first, last - first);
    for (std::size_t i = first; i < last; ++i) {
      const std::uint64_t *number = table.find(in[i]);
      answers[i] = number == nullptr ? -1 : static_cast<std::int32_t>(*number);
    }
  }
  // The counts change sides: each rank gets back as many answers as it sent ids, in the order it
  // sent them.
  exchange(answers, inCounts, back, counts);
  numbers.resize(count);
  // Undoes the sort by owner, so that numbers[i] belongs to ids[i].
  for (std::size_t k = 0; k < count; ++k)
    numbers[from[k]] = back[k];
  return everyRankDone;
}

void SpreadIds::keepKeysInOrder() {
  keys = table.takeInIdOrder();
}

void SpreadIds::serveKeys() const {
  std::size_t at = 0;
  for (;;) {
    int ask = 0;
    MPI_Recv(&ask, 1, MPI_INT, 0, kAskTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (ask == 0)
      return;
    const std::size_t size = std::min(keysAsked(), keys.size() - at);
    // An empty message is the sign of the end, so a rank that owns no ids answers its first ask
    // with one.
    if (size == 0) {
      job.sendBytes("", 0); // these keys are through; a next pass starts again
      at = 0;
      continue;
    }
    job.sendBytes({reinterpret_cast<const char *>(&keys[at]), size * sizeof(OwnedIds::IdAndValue)},
                  0);
    at += size;
  }
}

void SpreadIds::askKeys(int from, std::vector<OwnedIds::IdAndValue> &into) const {
  int ask = 1;
  MPI_Send(&ask, 1, MPI_INT, from, kAskTag, MPI_COMM_WORLD);
  const std::string bytes = job.receiveBytes(from);
  into.resize(bytes.size() / sizeof(OwnedIds::IdAndValue));
  // An empty message leaves into empty, which ends this rank's stream in inKeyOrder(); memcpy must
  // not be given the null pointer an empty vector may hold.
  if (!into.empty())
    std::memcpy(static_cast<void *>(into.data()), bytes.data(),
                into.size() * sizeof(OwnedIds::IdAndValue));
}

void SpreadIds::endServing() const {
  int ask = 0;
  // Starts at 1 because rank 0 reads its own keys directly. Each serving rank waits for an ask
  // between messages, so the 0 ends its loop.
  for (int rank = 1; rank < job.ranks; ++rank)
    MPI_Send(&ask, 1, MPI_INT, rank, kAskTag, MPI_COMM_WORLD);
}

std::int64_t SpreadIds::batchEdges() const {
  constexpr std::uint64_t kMost = std::uint64_t{1} << 17, kLeast = std::uint64_t{1} << 12;
  constexpr std::uint64_t kBytesAnEdge = 128;
  // A budget of 64 MiB gives 2^26 / 8 / 128 = 2^16 edges; one of 1 MiB gives 2^10, raised to 2^12.
  const std::uint64_t fits = budget ? budget->bytes / 8 / kBytesAnEdge : kMost;
  return static_cast<std::int64_t>(std::clamp(fits, kLeast, kMost));
}

std::uint64_t SpreadIds::bytes() const {
  return table.bytes() + sizeof(OwnedIds::IdAndValue) * std::uint64_t{keys.capacity()};
}

std::uint64_t SpreadIds::growthBytes() const {
  // Once numbered, lookups add no ids, so no room for growth needs counting.
  return numbered ? 0 : table.growthBytes();
}

} // namespace label_edges
