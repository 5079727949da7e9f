// label_edges_mpi: label_edges across the ranks of an MPI job, for edge lists larger than one
// machine holds. Each rank reads its share of the files (whole files where there are at
// least as many as ranks, byte ranges split at line starts otherwise) and labels it in pieces;
// the ranks then merge what they found in about log2(P) rounds, a rank joining the trees it
// is sent to its own forest. Where a budget cannot hold those merges, or with --spread, the
// ids are spread over the ranks instead, each keeping its own (labelSpread()); and names on
// more than one rank always are. Rank 0 writes the summary and the labels, byte for byte those
// of label_edges on the same files. Its manual page is label_edges.1's.
#include "command_line.hpp"
#include "failure.hpp"
#include "forest_merge.hpp"
#include "id_numbers.hpp"
#include "job.hpp"
#include "labelling.hpp"
#include "memory.hpp"
#include "name_numbers.hpp"
#include "shares.hpp"
#include "spread_keys.hpp"
#include "standard_streams.hpp"

#include <mpi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

namespace {

using namespace label_edges;

Failure onRank(const Job &job, std::string what) {
  return {job.name(), std::move(what)};
}

// Every share of the job as (file, begin, lines read), three numbers each, gathered from every
// rank: this rank's `shares` and the lines read of each.
std::vector<std::uint64_t> everyShare(const Job &job, const std::vector<Share> &shares,
                                      const std::vector<std::int64_t> &linesRead) {
  std::vector<std::uint64_t> mine;
  for (std::size_t i = 0; i < shares.size(); ++i)
    mine.insert(mine.end(), {shares[i].file, shares[i].source.begin, std::uint64_t(linesRead[i])});
  const int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(job.ranks)), starts(counts.size());
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  std::partial_sum(counts.begin(), counts.end() - 1, starts.begin() + 1);
  std::vector<std::uint64_t> all(static_cast<std::size_t>(starts.back() + counts.back()));
  MPI_Allgatherv(mine.data(), count, MPI_UINT64_T, all.data(), counts.data(), starts.data(),
                 MPI_UINT64_T, MPI_COMM_WORLD);
  return all;
}

// The true line of a bad line in this rank's share `bad`: its line there, after the lines of
// every share of the same file before it, on any rank (everyShare's `all`).
std::int64_t trueLine(const std::vector<std::uint64_t> &all, const std::vector<Share> &shares,
                      std::size_t bad, std::int64_t line) {
  if (bad == shares.size())
    return line;
  for (std::size_t i = 0; i < all.size(); i += 3)
    if (all[i] == shares[bad].file && all[i + 1] < shares[bad].source.begin)
      line += static_cast<std::int64_t>(all[i + 2]);
  return line;
}

// How a step every rank takes at once ended.
enum class Ended { well, failed, toSpread };

// How the step that ended here with `failure` ended on every rank: with the ids to spread over
// the ranks where a rank found its --memory too small for its vertices and `spreadable` says
// they could be, which is then reported nowhere; failed where any rank failed
// otherwise, which rank 0 has reported (Job's anyFailed()).
Ended endOf(const Job &job, const Outcome &failure, bool spreadable) {
  if (spreadable) {
    int over = failure && failure->overBudget ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &over, 1, MPI_INT, MPI_LOR, MPI_COMM_WORLD);
    if (over == 1)
      return Ended::toSpread;
  }
  return job.anyFailed(failure) ? Ended::failed : Ended::well;
}

// Of names, the edge on a file's first line, which may be a header.
struct FirstNames {
  std::uint64_t file; // the file's place among the inputs
  std::string shownFile, first, second;
};

// What a rank knows once it has read and labelled its shares: its numbers and its forest, or
// what went wrong, with where a bad line lies.
template <class Numbers, class Pieces = PieceLabelling<Numbers>> struct ShareLabelling {
  std::optional<Labelling<Numbers, Pieces>> labelling;
  std::int64_t edgeCount = 0;
  std::vector<Share> shares;
  std::vector<std::int64_t> linesRead; // by share
  std::size_t badShare = 0;            // the share holding a bad line, or shares.size()
  std::int64_t badLine = 0;            // its line within that share
  Outcome failure;
  // Of names, the edge on each file's first line read here, which may be a header.
  std::vector<FirstNames> firstNames;
  std::string lastInput; // as messages show it
  // A file of vertices read after the shares, one a line, where run() is to read one.
  std::optional<std::string> verticesAfter;

  // Reads and labels this rank's shares of the inputs; stops, with nothing labelled, once
  // `stop` is set. Calls nothing of MPI's but what Pieces, made with `more`, calls.
  template <class... More>
  void run(const Job &job, const Options &options, const std::atomic<bool> &stop, More &...more) {
    try {
      shares = sharesOf(job.rank, job.ranks, options.inputs);
      badShare = shares.size();
      // The table by id may grow as far as the text of this rank's shares allows.
      std::uint64_t shareBytes = 0;
      for (const Share &share : shares)
        shareBytes += share.source.end - share.source.begin;
      labelling.emplace(options.syntax, options.memory, shareBytes, more...);
      // Rank 0 shows how far its own reading has come, where asked.
      Progress progress(options.progress && job.rank == 0 ? Progress::Shown::always
                                                          : Progress::Shown::never,
                        isatty(STDERR_FILENO) == 1);
      for (std::size_t i = 0; i < shares.size() && !failure && !stop; ++i) {
        failure = labelling->read(shares[i].source, progress, shareBytes, &stop);
        if (failure && labelling->failedAtLine()) {
          failure->where = shownInputName(shares[i].source.path);
          badShare = i;
          badLine = labelling->lineReached();
        }
        linesRead.push_back(labelling->lineReached() - 1);
        keepFirstNames(shares[i].file);
      }
      if (stop)
        return; // what was read is dropped
      lastInput = options.inputs.empty() ? "" : shownInputName(options.inputs.back());
      if (!failure && verticesAfter) {
        Progress quiet(Progress::Shown::never, false);
        failure = labelling->read(Source{*verticesAfter}, quiet, 0, &stop, true);
        lastInput = shownInputName(*verticesAfter);
      }
      if (!failure) {
        edgeCount = labelling->edgesRead();
        failure = labelling->endReading(lastInput);
      }
    } catch (const std::bad_alloc &) {
      failure = onRank(job, "not enough memory");
    }
    linesRead.resize(shares.size(), 0);
  }

  // Once every forest this rank merges is merged: finishes the labelling; fails, named
  // `where` or the last input, past the budget.
  Outcome finish(const Job &job, const std::string &where = "") {
    return withRoom(job, [&] { return labelling->finish(where.empty() ? lastInput : where); });
  }
  // The same, for a rank that sends its forest on: finishes the forest only.
  Outcome finishForest(const Job &job) {
    return withRoom(job, [&] { return labelling->finishForest(lastInput); });
  }

private:
  // What `finish` gives, or where it finds no room, a failure that says so.
  template <class Finish> Outcome withRoom(const Job &job, Finish finish) {
    try {
      return finish();
    } catch (const std::bad_alloc &) {
      return onRank(job, "not enough memory");
    }
  }

  // Keeps the names of the edge on the first line of the file `file`, where the share just read
  // began it with one.
  void keepFirstNames(std::uint64_t file) {
    if constexpr (EdgeReader<Numbers>::kNames) {
      const auto &lines = labelling->edgeReader().edgesOnFirstLines();
      if (lines.size() == firstNames.size())
        return;
      firstNames.push_back(
          {file, lines.back().file, lines.back().firstName, lines.back().secondName});
    }
  }
};

// Gives a bad line's failure in `work` (a ShareLabelling) its true line, counting the lines of
// the shares of its file before it on any rank (everyShare's, kept in `allShares`); how the
// reading ended on every rank (endOf()).
template <class Work>
Ended endOfReading(const Job &job, Work &work, std::vector<std::uint64_t> &allShares,
                   bool spreadable) {
  allShares = everyShare(job, work.shares, work.linesRead);
  const std::int64_t line = trueLine(allShares, work.shares, work.badShare, work.badLine);
  if (work.failure && work.badShare < work.shares.size())
    work.failure->where += ":" + std::to_string(line);
  return endOf(job, work.failure, spreadable);
}

// Sends this rank's keys to rank `to`: their count, then KeysToSend's messages; where they find
// no room here, an empty message ends them early, for `to` not to wait on the rest.
template <class Numbers> Outcome sendKeys(const Job &job, const Numbers &numbers, int to) {
  const auto count = static_cast<std::uint64_t>(numbers.vertices());
  job.sendBytes({reinterpret_cast<const char *>(&count), sizeof count}, to);
  std::size_t sent = 0;
  try {
    const KeysToSend<Numbers> keys(numbers);
    for (; sent < keyMessages(count); ++sent)
      job.sendBytes(keys.message(sent), to);
  } catch (const std::bad_alloc &) {
    if (sent < keyMessages(count))
      job.sendBytes("", to);
    return onRank(job, "not enough memory");
  }
  return std::nullopt;
}

// Takes the `messages` messages rank `sender` sends, handing each to `take` while neither it
// nor `failure` has failed; takes them all even then, or once one finds no room, for the sender
// not to wait on them. An empty message ends them early: the sender had no room for the rest,
// and reports why itself. Fails as the first failure did.
template <class Take>
Outcome takeMessages(const Job &job, int sender, std::size_t messages, Outcome failure, Take take) {
  for (std::size_t m = 0; m < messages; ++m) {
    try {
      const std::string bytes = job.receiveBytes(sender);
      if (bytes.empty())
        break;
      if (!failure)
        failure = take(bytes);
    } catch (const std::bad_alloc &) {
      failure = Failure{"", "not enough memory"};
    }
  }
  if (failure) {
    failure->where = job.name();
    return failure;
  }
  return std::nullopt;
}

// Numbers here, in `merge`, the keys rank `sender` sends (sendKeys).
template <class Numbers>
Outcome receiveKeys(const Job &job, int sender, ForestMerge<Numbers> &merge) {
  std::uint64_t count = 0;
  const std::string told = job.receiveBytes(sender);
  std::memcpy(&count, told.data(), std::min(sizeof count, told.size()));
  Outcome failure;
  try {
    failure = merge.expectKeys(count);
  } catch (const std::bad_alloc &) {
    failure = Failure{"", "not enough memory"};
  }
  return takeMessages(job, sender, keyMessages(count), failure,
                      [&merge](std::string_view keys) { return merge.numberKeys(keys); });
}

// Sends the trees of the finished forest (Labelling's finishForest()) to rank `to`,
// kTreesAMessage vertices a message, each made in `message`, which holds that many roots
// already, while `to` takes the one before; then frees the forest.
template <class Numbers>
void sendTrees(const Job &job, Labelling<Numbers> &forest, std::vector<std::int32_t> &message,
               int to) {
  const auto vertices = static_cast<std::size_t>(forest.vertexNumbers().vertices());
  for (std::size_t first = 0; first < vertices; first += kTreesAMessage)
    job.sendBytes(treesOf(forest, first, std::min(vertices, first + kTreesAMessage), message), to);
  forest.keepOnlyTheNumbers();
}

// Joins the trees rank `sender` sends (sendTrees) to those here, through `merge`, which has
// numbered their keys.
template <class Numbers>
Outcome receiveTrees(const Job &job, int sender, ForestMerge<Numbers> &merge) {
  return takeMessages(job, sender, merge.messages(), std::nullopt,
                      [&merge](std::string_view trees) {
                        merge.joinTrees(trees);
                        return Outcome();
                      });
}

// Merges in rounds: in each, every rank at an odd multiple of the step sends its forest to the
// rank a step below, which joins it to its own (ForestMerge); how the rounds ended (endOf()). The
// keys go first, since they need only the numbers, and the sender finishes its forest while
// they are numbered there; its trees follow once every rank is through that, each message's
// roots found while the receiver joins the last. Within a budget, what each round freed goes
// back to the system first, for the next round's room not to come on top.
template <class Numbers>
Ended mergeInRounds(const Job &job, const Options &options, ShareLabelling<Numbers> &work) {
  for (int step = 1; step < job.ranks; step *= 2) {
    if (options.memory)
      handBackFreeMemory();
    const bool sends = job.rank % (2 * step) == step,
               receives = job.rank % (2 * step) == 0 && job.rank + step < job.ranks;
    const int partner = sends ? job.rank - step : job.rank + step;
    std::optional<ForestMerge<Numbers>> merge;
    std::vector<std::int32_t> message; // of the trees sent
    Outcome failure;
    try {
      if (sends) {
        failure = sendKeys(job, work.labelling->vertexNumbers(), partner);
        if (!failure)
          failure = work.finishForest(job);
        if (!failure)
          message.reserve(kTreesAMessage);
      } else if (receives) {
        merge.emplace(*work.labelling);
        failure = receiveKeys(job, partner, *merge);
      }
    } catch (const std::bad_alloc &) {
      failure = onRank(job, "not enough memory");
    }
    if (const Ended ended = endOf(job, failure, true); ended != Ended::well)
      return ended;
    if (sends)
      sendTrees(job, *work.labelling, message, partner);
    else if (receives)
      failure = receiveTrees(job, partner, *merge);
    if (const Ended ended = endOf(job, failure, true); ended != Ended::well)
      return ended;
  }
  return Ended::well;
}

// The edges of the files' first lines, in the order read, with their names' numbers: each
// rank sends its `firstNames` to rank 0, which counts the lines of each file over every share
// (everyShare's `allShares`). numberNames(every, numbers) is then called on every rank, with
// every first line's names on rank 0 and none elsewhere, to put two numbers an edge in
// `numbers`. Empty on other ranks, and where there is no room for them, since they serve only
// a hint.
template <class FirstLine, class NumberNames>
std::vector<FirstLine>
firstLinesOnRankZero(const Job &job, const std::vector<std::uint64_t> &allShares,
                     const std::vector<FirstNames> &firstNames, NumberNames numberNames) {
  std::vector<FirstLine> lines;
  std::vector<FirstNames> every;
  std::vector<std::int32_t> numbers;
  if (job.rank != 0) {
    std::string bytes;
    try {
      for (const FirstNames &names : firstNames) {
        put(bytes, names.file);
        for (const std::string *text : {&names.shownFile, &names.first, &names.second})
          putText(bytes, *text);
      }
    } catch (const std::bad_alloc &) {
      std::string().swap(bytes);
    }
    job.sendBytes(bytes, 0);
    numberNames(every, numbers);
    return lines;
  }
  bool lost = false;
  for (int from = 1; from < job.ranks; ++from) {
    try {
      const std::string bytes = job.receiveBytes(from);
      for (std::size_t at = 0; at < bytes.size();) {
        FirstNames names;
        get(bytes, at, names.file);
        for (std::string *text : {&names.shownFile, &names.first, &names.second})
          *text = getText(bytes, at);
        every.push_back(std::move(names));
      }
    } catch (const std::bad_alloc &) {
      lost = true;
    }
  }
  try {
    if (!lost)
      every.insert(every.begin(), firstNames.begin(), firstNames.end());
  } catch (const std::bad_alloc &) {
    lost = true;
  }
  if (lost)
    every.clear();
  numberNames(every, numbers);
  try {
    for (std::size_t k = 0; k < every.size() && 2 * k + 1 < numbers.size(); ++k) {
      const FirstNames &names = every[k];
      std::int64_t fileLines = 0;
      for (std::size_t i = 0; i < allShares.size(); i += 3)
        if (allShares[i] == names.file)
          fileLines += static_cast<std::int64_t>(allShares[i + 2]);
      lines.push_back({names.shownFile, numbers[2 * k], numbers[2 * k + 1], fileLines, names.first,
                       names.second});
    }
  } catch (const std::bad_alloc &) {
    lines.clear();
  }
  return lines;
}

// On rank 0, once every forest is merged there: numbers the vertices of the file `path`, one
// a line, with the labelling's, each new one met after every vertex of the edges.
template <class Numbers>
Outcome addVertices(Labelling<Numbers> &labelling, const std::string &path) {
  try {
    Progress quiet(Progress::Shown::never, false);
    return labelling.read(Source{path}, quiet, 0, nullptr, true);
  } catch (const std::bad_alloc &) {
    return outOfMemory(shownInputName(path));
  }
}

// A thread that runs work(stop) while the main thread starts MPI, told to stop through the
// flag. Cancelling, or going out of scope, stops it and waits for it.
class BackgroundWork {
public:
  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork &) = delete;
  BackgroundWork &operator=(const BackgroundWork &) = delete;
  ~BackgroundWork() { cancel(); }

  // Starts work(stop); starts nothing, and is not running(), where no thread can be had.
  template <class Work> void start(Work work) {
    try {
      thread = std::thread([this, work] { work(stop); });
    } catch (const std::system_error &) {
    }
  }
  bool running() const { return thread.joinable(); }
  void finish() {
    if (thread.joinable())
      thread.join();
  }
  void cancel() {
    stop = true;
    finish();
  }

private:
  std::atomic<bool> stop{false};
  std::thread thread;
};

// Whether a job of `ranks` ranks spreads the vertices over them from the start: where asked,
// and for names on more than one rank, whose merges take longer, since rank 0 numbers every
// name anew as it merges, than the spread's second reading.
bool spreadFromTheStart(const Options &options, int ranks) {
  return options.spread || (options.syntax.names && ranks > 1);
}

// A rank's part of the job before the merges: the checks at start, and its shares read and
// labelled. Where the launcher says where this rank stands, the rank reads its shares on a
// thread of its own while MPI starts, which takes a large part of a second, and stops if any
// rank's start failed; where it does not say, or says otherwise than MPI, it reads them after.
// Where the vertices are to be spread from the start (spreadFromTheStart()), it reads nothing.
template <class Numbers> struct RankStart {
  Job job;
  Outputs outputs; // rank 0's
  std::optional<ShareLabelling<Numbers>> work;
  std::vector<std::uint64_t> allShares; // everyShare's

  // Starts MPI; how the start and the reading ended (endOf()).
  Ended run(const Options &options, int &argc, char **&argv) {
    const std::optional<Job> told = jobFromEnvironment();
    Outcome startFailure;
    BackgroundWork reading;
    bool spreadAtOnce = spreadFromTheStart(options, told ? told->ranks : 1);
    if (told) {
      startFailure = checkAtStart(options, told->rank == 0 ? &outputs : nullptr);
      if (!startFailure && !spreadAtOnce) {
        work.emplace();
        reading.start([this, &options, early = *told](const std::atomic<bool> &stop) {
          work->run(early, options, stop);
        });
      }
    }
    int threads = MPI_THREAD_SINGLE;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &threads);
    MPI_Comm_rank(MPI_COMM_WORLD, &job.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &job.ranks);
    const bool toldRight = told && told->rank == job.rank && told->ranks == job.ranks;
    if (!toldRight || threads < MPI_THREAD_FUNNELED) {
      reading.cancel();
      if (!toldRight) {
        outputs.labels.reset();
        outputs.components.reset();
        startFailure = checkAtStart(options, job.rank == 0 ? &outputs : nullptr);
        spreadAtOnce = spreadFromTheStart(options, job.ranks);
      }
    }
    if (job.anyFailed(startFailure))
      return Ended::failed;
    if (spreadAtOnce)
      return Ended::toSpread;
    if (reading.running()) {
      reading.finish();
    } else {
      const std::atomic<bool> never{false};
      work.emplace();
      work->run(job, options, never);
    }
    return endOfReading(job, *work, allShares, true);
  }
};

// What both readings of keys spread over the ranks take as their pieces: the keys read, a
// batch of SpreadKeys::batchEdges() edges at a time, or fewer where the keys fill it sooner.
template <class Keys> class KeyBatches {
public:
  KeyBatches(KeysAsRead<Keys> &read, Edges &edges, const SpreadKeys<Keys> &spread)
      : keys(read.keys), edgesRead(edges), edgeLimit(spread.batchEdges()) {
    edgesRead.limit = edgeLimit;
    read.fillAt(edges, 2 * static_cast<std::size_t>(edgeLimit));
  }
  void knowInputRead(std::uint64_t, std::uint64_t) {}
  std::int64_t edgeCount() const { return edgesTaken; }

protected:
  // The keys of the batch read: two an edge, one a line of vertices.
  const typename Keys::List &batch() const { return keys; }
  // Once the batch is taken: counts its edges and makes room for the next.
  void next() {
    edgesTaken += edgesRead.count();
    keys.clear();
    edgesRead.pairs.clear();
    edgesRead.limit = edgeLimit;
  }

private:
  typename Keys::List &keys;
  Edges &edgesRead;
  const std::int64_t edgeLimit;
  std::int64_t edgesTaken = 0;
};

// The pieces of the first reading of keys spread over the ranks: each batch of keys read goes
// to the ranks that own them, which keep the first place of each (SpreadKeys).
template <class Keys> class FirstPlacesSender : public KeyBatches<Keys> {
public:
  FirstPlacesSender(const std::optional<Budget> &, KeysAsRead<Keys> &read, Edges &edges,
                    SpreadKeys<Keys> &owners)
      : KeyBatches<Keys>(read, edges, owners), spread(owners) {}
  // The batch is full: sends its keys on; fails once the keys owned here pass the budget.
  Outcome makeRoom() {
    send(false);
    return spread.failure();
  }
  // Once this rank has read its shares: sends the rest.
  Outcome endReading() {
    send(true);
    return std::nullopt;
  }

private:
  SpreadKeys<Keys> &spread;

  void send(bool done) {
    const typename Keys::List &read = this->batch();
    spread.sendFirstPlaces(read, read.size(), done);
    this->next();
  }
};

// The pieces of the second reading of keys spread over the ranks: each batch of keys read is
// numbered by the ranks that own them, and its edges labelled here in `forest`'s pieces.
template <class Keys> class EdgeNumbering : public KeyBatches<Keys> {
public:
  EdgeNumbering(const std::optional<Budget> &, KeysAsRead<Keys> &read, Edges &edges,
                SpreadKeys<Keys> &owners, PieceLabelling<SpreadKeys<Keys>> &pieces,
                Edges &piecesEdges)
      : KeyBatches<Keys>(read, edges, owners), spread(owners), forest(pieces),
        forestEdges(piecesEdges) {}
  Outcome makeRoom() { return label(false); }
  // Once this rank has read its shares: labels the rest.
  Outcome endReading() { return label(true); }

private:
  SpreadKeys<Keys> &spread;
  PieceLabelling<SpreadKeys<Keys>> &forest;
  Edges &forestEdges;
  std::vector<std::int32_t> numbers;

  Outcome label(bool done) {
    const typename Keys::List &read = this->batch();
    spread.numbersOf(read, read.size(), numbers, done);
    this->next();
    for (std::size_t at = 0; at < numbers.size();) {
      const auto room = 2 * static_cast<std::size_t>(forestEdges.limit - forestEdges.count());
      const std::size_t last = std::min(numbers.size(), at + room);
      for (; at < last; ++at) {
        if (numbers[at] < 0)
          return Failure{"", "changed while it was read"};
        forestEdges.pairs.push_back(numbers[at]);
      }
      if (forestEdges.full())
        if (Outcome failure = forest.makeRoom())
          return failure;
    }
    return std::nullopt;
  }
};

// Merges the forests of every rank on rank 0, in rounds as mergeInRounds does, where every
// rank numbers the vertices alike: the receiver joins each vertex straight to the root the
// sender gives it.
template <class Numbers>
void mergeSpreadForests(const Job &job, PieceLabelling<Numbers> &forest, std::int32_t vertices) {
  std::vector<std::int32_t> roots(kTreesAMessage);
  for (int step = 1; step < job.ranks; step *= 2) {
    const bool sends = job.rank % (2 * step) == step,
               receives = job.rank % (2 * step) == 0 && job.rank + step < job.ranks;
    for (std::int64_t from = 0; from < vertices && (sends || receives);
         from += std::int64_t{kTreesAMessage}) {
      const auto first = static_cast<std::int32_t>(from);
      const auto count =
          static_cast<std::int32_t>(std::min(vertices - from, std::int64_t{kTreesAMessage}));
      if (sends) {
        forest.rootsOf(first, count, roots.data());
        job.sendBytes({reinterpret_cast<const char *>(roots.data()), 4 * std::size_t(count)},
                      job.rank - step);
        continue;
      }
      const std::string bytes = job.receiveBytes(job.rank + step);
      const std::size_t taken = std::min(roots.size(), bytes.size() / sizeof(std::int32_t));
      std::memcpy(roots.data(), bytes.data(), taken * sizeof(std::int32_t));
      // Read ahead: the links of both ends kFar on, then those of their parents kNear on.
      constexpr std::size_t kFar = 32, kNear = 16;
      const auto vertex = [first](std::size_t k) { return first + static_cast<std::int32_t>(k); };
      for (std::size_t k = 0; k < taken; ++k) {
        if (k + kFar < taken) {
          forest.readAheadLinkOf(vertex(k + kFar));
          forest.readAheadLinkOf(roots[k + kFar]);
        }
        if (k + kNear < taken) {
          forest.readAheadParentLinkOf(vertex(k + kNear));
          forest.readAheadParentLinkOf(roots[k + kNear]);
        }
        if (roots[k] != vertex(k))
          forest.joinTrees(vertex(k), roots[k]);
      }
    }
    if (sends)
      forest.release();
  }
}

// Labels the inputs across the ranks, each owning some of the keys (ids or names), and writes
// the results on rank 0 to `outputs`, made there at the start: the exit status. Each rank reads
// its shares twice: once for the first place of each key, kept by its owner, which then knows
// the key's number; then for the edges, each end numbered by its owner, labelled in pieces. No
// rank holds more keys than its own, but each a link for every vertex.
template <class Keys>
int labelSpreadSteps(const Job &job, const Options &options, Outputs &outputs) {
  std::uint64_t seed = 0;
  if (job.rank == 0) {
    RandomWords random;
    seed = random();
  }
  MPI_Bcast(&seed, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
  SpreadKeys<Keys> spread(job, seed, options.memory);
  const std::atomic<bool> never{false};
  std::vector<std::uint64_t> allShares;
  std::int64_t edges = 0;
  std::vector<FirstNames> firstNames;
  {
    ShareLabelling<KeysAsRead<Keys>, FirstPlacesSender<Keys>> first;
    // The vertices of a file of them come after every edge, which the last rank reads last.
    if (job.rank == job.ranks - 1)
      first.verticesAfter = options.vertices;
    first.run(job, options, never, spread);
    spread.endFirstPlaces();
    if (!first.failure)
      first.failure = spread.failure();
    if (endOfReading(job, first, allShares, false) != Ended::well)
      return 1;
    edges = first.edgeCount;
    firstNames = std::move(first.firstNames);
  }
  if (job.anyFailed(spread.numberAll()))
    return 1;
  // What the numbering took goes back before the forest comes on top of it.
  if (options.memory)
    handBackFreeMemory();
  Edges forestEdges;
  PieceLabelling<SpreadKeys<Keys>> forest(options.memory, spread, forestEdges);
  // The forest links every vertex on every rank: it must fit beside the keys owned here.
  Outcome noRoom = forest.roomFor(0);
  if (noRoom)
    noRoom->where = job.name();
  if (job.anyFailed(noRoom))
    return 1;
  forest.holdEveryVertex();
  {
    ShareLabelling<KeysAsRead<Keys>, EdgeNumbering<Keys>> second;
    second.run(job, options, never, spread, forest, forestEdges);
    spread.endNumbers();
    if (!second.failure)
      second.failure = forest.finishForest();
    if (endOfReading(job, second, allShares, false) != Ended::well)
      return 1;
  }
  using FirstLine = typename EdgeReader<KeysAsRead<Keys>>::FirstLine;
  std::vector<FirstLine> firstLines;
  if constexpr (Keys::kNames) {
    if (!options.syntax.header)
      firstLines = firstLinesOnRankZero<FirstLine>(
          job, allShares, firstNames,
          [&spread](const std::vector<FirstNames> &every, std::vector<std::int32_t> &numbers) {
            // What an int counts in one step, as a batch's names are; the lines past it go
            // without the hint.
            constexpr std::size_t kMostText = std::size_t{1} << 30;
            NameList names;
            for (const FirstNames &line : every) {
              if (names.textSize() + line.first.size() + line.second.size() > kMostText)
                break;
              for (const std::string *name : {&line.first, &line.second})
                names.push_back(*name);
            }
            spread.numbersOnce(names, numbers);
          });
  }
  spread.keepKeysInOrder();
  mergeSpreadForests(job, forest, spread.vertices());
  std::int64_t edgesInAll = 0;
  MPI_Reduce(&edges, &edgesInAll, 1, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
  int status = 0;
  if (job.rank == 0) {
    Outcome failure = forest.finish();
    if (!failure) {
      Progress quiet(Progress::Shown::never, false);
      failure = writeLabelling(spread, forest, edgesInAll, outputs, quiet, firstLines);
    }
    spread.endServing();
    if (failure) {
      report(*failure);
      status = 1;
    }
  } else {
    spread.serveKeys();
  }
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return status;
}

// labelSpreadSteps(), whose steps every rank takes at once: where one finds no room, it ends
// the job, with a message, rather than leave the others waiting on it.
template <class Keys> int labelSpread(const Job &job, const Options &options, Outputs &outputs) {
  try {
    return labelSpreadSteps<Keys>(job, options, outputs);
  } catch (const std::bad_alloc &) {
    report(onRank(job, "not enough memory"));
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 1;
  }
}

// Labels the inputs across the ranks and writes the results on rank 0: the exit status.
// Starts MPI.
template <class Numbers> int labelAcrossRanks(const Options &options, int &argc, char **&argv) {
  RankStart<Numbers> start;
  Ended ended = start.run(options, argc, argv);
  const Job &job = start.job;
  // Names on more than one rank are spread from the start: only ids are merged.
  if constexpr (!EdgeReader<Numbers>::kNames) {
    if (ended == Ended::well)
      ended = mergeInRounds(job, options, *start.work);
  }
  if (ended == Ended::failed)
    return 1;
  if (ended == Ended::toSpread) {
    // Asked for, or every rank keeping every vertex it reads, and rank 0 all of them, passed
    // the budget: the keys are spread over the ranks instead.
    start.work.reset();
    handBackFreeMemory();
    using Keys = std::conditional_t<EdgeReader<Numbers>::kNames, NameKeys, IdKeys>;
    return labelSpread<Keys>(job, options, start.outputs);
  }
  ShareLabelling<Numbers> &work = *start.work;
  Numbers &numbers = work.labelling->vertexNumbers();
  std::int64_t edgesInAll = 0;
  MPI_Reduce(&work.edgeCount, &edgesInAll, 1, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
  std::vector<typename EdgeReader<Numbers>::FirstLine> firstLines;
  if constexpr (EdgeReader<Numbers>::kNames) {
    if (!options.syntax.header)
      firstLines = firstLinesOnRankZero<typename EdgeReader<Numbers>::FirstLine>(
          job, start.allShares, work.firstNames,
          [&numbers](const std::vector<FirstNames> &every, std::vector<std::int32_t> &got) {
            try {
              for (const FirstNames &names : every)
                got.insert(got.end(),
                           {numbers.numberOf(names.first), numbers.numberOf(names.second)});
            } catch (const std::bad_alloc &) {
              got.clear();
            }
          });
  }
  int status = 0;
  if (job.rank == 0) {
    Outcome failure;
    if (options.vertices)
      failure = addVertices(*work.labelling, *options.vertices);
    if (!failure)
      failure = work.finish(job, options.vertices ? shownInputName(*options.vertices) : "");
    try {
      Progress quiet(Progress::Shown::never, false);
      if (!failure)
        failure = writeLabelling(numbers, work.labelling->components(), edgesInAll, start.outputs,
                                 quiet, firstLines);
    } catch (const std::bad_alloc &) {
      failure = Failure{"rank 0", "not enough memory"};
    }
    if (failure) {
      report(*failure);
      status = 1;
    }
  }
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return status;
}

// What makes the command line wrong for ranks that share files: standard input, or a pipe or
// device, which only one process can read.
Outcome unshareable(const Options &options) {
  for (const std::string &input : options.inputs) {
    if (input == "-")
      return Failure{"", "- (standard input) cannot be shared among ranks; give files"};
    struct stat info {};
    if (::stat(input.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      return Failure{"", shownPath(input) + " is not a file, which ranks cannot share; give files"};
  }
  return std::nullopt;
}

} // namespace

int main(int argc, char **argv) {
  holdClosedStandardStreams();
  nameProgram("label_edges_mpi");
  Options options;
  Outcome wrong = readOptions(argc, argv, options);
  if (!wrong)
    wrong = unshareable(options);
  int status = 0;
  if (!wrong && options.action == Options::Action::label) {
    status = options.syntax.names ? labelAcrossRanks<NameNumbers>(options, argc, argv)
                                  : labelAcrossRanks<IdNumbers>(options, argc, argv);
  } else {
    MPI_Init(&argc, &argv);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (rank == 0)
      status = answerWithoutLabelling(options, wrong, false);
    MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
  MPI_Finalize();
  return status;
}
