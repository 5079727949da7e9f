// label_edges_mpi: label_edges across the ranks of an MPI job, for edge lists larger than one
// machine holds. Each rank reads its share of the files (whole files where there are at
// least as many as ranks, byte ranges split at line starts otherwise) and labels it, in
// pieces with --memory; the ranks then merge what they found in about log2(P) rounds, each
// merge a Graph and a ConnectedComponent over the union of two forests. Rank 0 writes the
// summary and the labels, byte for byte those of label_edges on the same files.
//
//   mpirun -np P label_edges_mpi [--labels OUT] [--names] [--delimiter C] [--header]
//                                [--memory SIZE] FILE...
//
// Every rank must reach the files by the same names. Standard input cannot be shared.
#define LABEL_EDGES_NO_MAIN
#include "label_edges.cpp"

#include <mpi.h>

#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

// The job: this rank and how many there are, and the collective steps every rank takes.
struct Job {
  int rank = 0, ranks = 1;

  // Whether any rank failed: the first failing rank's failure goes to rank 0, which reports
  // it. Every rank must call it at the same step.
  bool anyFailed(const std::optional<Failure> &failure) const {
    const int failed = failure ? 1 : 0;
    std::vector<int> failedAt(static_cast<std::size_t>(ranks));
    MPI_Allgather(&failed, 1, MPI_INT, failedAt.data(), 1, MPI_INT, MPI_COMM_WORLD);
    const auto first = std::find(failedAt.begin(), failedAt.end(), 1);
    if (first == failedAt.end())
      return false;
    const auto firstRank = static_cast<int>(first - failedAt.begin());
    if (rank == firstRank && rank != 0)
      sendBytes(failure->where + '\n' + failure->what, 0);
    if (rank == 0) {
      Failure said = rank == firstRank ? *failure : Failure{};
      if (rank != firstRank) {
        const std::string text = receiveBytes(firstRank);
        said.where = text.substr(0, text.find('\n'));
        said.what = text.substr(text.find('\n') + 1);
      }
      report(said);
    }
    return true;
  }

  void sendBytes(const std::string &bytes, int to) const {
    const std::uint64_t size = bytes.size();
    MPI_Send(&size, 1, MPI_UINT64_T, to, 0, MPI_COMM_WORLD);
    for (std::uint64_t at = 0; at < size; at += kPiece)
      MPI_Send(bytes.data() + at, static_cast<int>(std::min(kPiece, size - at)), MPI_BYTE, to, 0,
               MPI_COMM_WORLD);
  }
  // A yes or no, which allocates nothing to send or to take.
  void sendAnswer(bool yes, int to) const {
    int answer = yes ? 1 : 0;
    MPI_Send(&answer, 1, MPI_INT, to, 0, MPI_COMM_WORLD);
  }
  bool receiveAnswer(int from) const {
    int answer = 0;
    MPI_Recv(&answer, 1, MPI_INT, from, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return answer == 1;
  }
  std::string receiveBytes(int from) const {
    std::uint64_t size = 0;
    MPI_Recv(&size, 1, MPI_UINT64_T, from, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (std::uint64_t at = 0; at < size; at += kPiece)
      MPI_Recv(bytes.data() + at, static_cast<int>(std::min(kPiece, size - at)), MPI_BYTE, from, 0,
               MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return bytes;
  }

private:
  // The most one message carries: MPI counts in int.
  static constexpr std::uint64_t kPiece = std::uint64_t{1} << 30;
};

// A part of one input that one rank reads: a whole file, or the bytes `begin` up to `end` of a
// plain one, from a line's start to another's.
struct Share {
  std::size_t file = 0; // its place among the inputs
  std::uint64_t begin = 0, end = 0;
  bool whole = true;
};

// Where the first line starting at or after byte `at` of the file `path` (of `size` bytes)
// starts: a line starts after a "\n", and after a "\r" that no "\n" follows, as label_edges
// ends lines; the file's end counts as a start.
std::uint64_t lineStartFrom(const std::string &path, std::uint64_t at, std::uint64_t size) {
  if (at == 0 || at >= size)
    return std::min(at, size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return at;
  std::vector<char> bytes(1 << 16);
  std::uint64_t start = size;
  char before = '\0'; // the byte before the one looked at
  for (std::uint64_t from = at - 1; from < size && start == size;) {
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(from));
    if (got <= 0)
      break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) && start == size; ++i) {
      const std::uint64_t position = from + i;
      if (position >= at && (before == '\n' || (before == '\r' && bytes[i] != '\n')))
        start = position;
      before = bytes[i];
    }
    from += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return start;
}

// Whether `path` is a regular file whose bytes are its text, which may be split; `size` is
// set for any regular file.
bool splittable(const std::string &path, std::uint64_t &size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  size = static_cast<std::uint64_t>(info.st_size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  unsigned char magic[4] = {};
  const auto got =
      static_cast<std::size_t>(std::max<ssize_t>(pread(fd, magic, sizeof magic, 0), 0));
  ::close(fd);
  return !isGzip(magic, got) && !isZstd(magic, got);
}

// This rank's shares, in the inputs' order: the inputs laid end to end are cut into as many
// equal byte ranges as ranks. Where there are fewer files than ranks, plain files are split
// at the line starts nearest the cuts; any other file goes whole to the rank whose range holds
// its start. Each rank's shares come before the next rank's.
std::vector<Share> sharesOf(const Job &job, const std::vector<std::string> &inputs) {
  std::vector<std::uint64_t> sizes(inputs.size()), offsets(inputs.size());
  std::vector<bool> canSplit(inputs.size());
  std::uint64_t total = 0;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    std::uint64_t size = 0;
    canSplit[f] = splittable(inputs[f], size) && inputs.size() < std::size_t(job.ranks);
    sizes[f] = size;
    offsets[f] = total;
    total += size;
  }
  const auto cut = [&](int r) {
    __extension__ using Wide = unsigned __int128;
    return static_cast<std::uint64_t>(Wide{total} * static_cast<unsigned>(r) /
                                      static_cast<unsigned>(job.ranks));
  };
  const std::uint64_t low = cut(job.rank), high = cut(job.rank + 1);
  std::vector<Share> shares;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    if (!canSplit[f]) {
      int owner = 0;
      while (owner + 1 < job.ranks && cut(owner + 1) <= offsets[f])
        ++owner;
      if (owner == job.rank)
        shares.push_back({f, 0, sizes[f], true});
      continue;
    }
    const std::uint64_t from = std::clamp(low, offsets[f], offsets[f] + sizes[f]) - offsets[f];
    const std::uint64_t to = std::clamp(high, offsets[f], offsets[f] + sizes[f]) - offsets[f];
    const std::uint64_t begin = lineStartFrom(inputs[f], from, sizes[f]);
    const std::uint64_t end = lineStartFrom(inputs[f], to, sizes[f]);
    if (begin < end)
      shares.push_back({f, begin, end, begin == 0 && end == sizes[f]});
  }
  return shares;
}

// Where each vertex was first met: this rank's place in the job, then the place of the vertex
// number among all those read, so that vertices met by a lower rank, or earlier, come first.
std::uint64_t firstMet(const Job &job, std::uint64_t occurrence) {
  return std::uint64_t(job.rank) << 44 | occurrence;
}

// What a rank knows of the components: for each of its vertices, by number, where it was
// first met and the vertex standing for its component.
struct Forest {
  std::vector<std::uint64_t> firstSeen;
  std::vector<std::int32_t> root;

  // Reads ahead the root of vertex v, one of the forest's, which lies anywhere in it; always
  // inlined, lest GCC take it for a call without effects.
  [[gnu::always_inline]] void readAhead(std::int32_t v) const {
    connected_components_detail::prefetchLine(&root[static_cast<std::size_t>(v)]);
  }
};

// How many vertices on a merge reads ahead: enough for the cache misses of many to overlap.
constexpr std::size_t kVerticesAhead = 16;

// Notes where each vertex number is first met in a run of pairs read in order.
class FirstSeen {
public:
  FirstSeen(const Job &theJob, std::vector<std::uint64_t> &seen) : job(theJob), firstSeen(seen) {}
  void see(const std::vector<std::int32_t> &pairs) {
    for (const std::int32_t number : pairs) {
      if (static_cast<std::size_t>(number) == firstSeen.size())
        firstSeen.push_back(firstMet(job, occurrence));
      ++occurrence;
    }
  }

private:
  const Job &job;
  std::vector<std::uint64_t> &firstSeen;
  std::uint64_t occurrence = 0;
};

// Each vertex's root: the lowest-numbered vertex of its component, of `components`, where
// componentOf(v) is the component of each of `vertices` vertices.
template <class ComponentOf>
std::vector<std::int32_t> rootsOf(std::int32_t components, std::int32_t vertices,
                                  ComponentOf componentOf) {
  std::vector<std::int32_t> rootOfComponent(static_cast<std::size_t>(components), -1);
  std::vector<std::int32_t> root(static_cast<std::size_t>(vertices));
  for (std::int32_t v = 0; v < vertices; ++v) {
    std::int32_t &first = rootOfComponent[static_cast<std::size_t>(componentOf(v))];
    if (first < 0)
      first = v;
    root[static_cast<std::size_t>(v)] = first;
  }
  return root;
}

// The same, for the labelling `cc`.
std::vector<std::int32_t> rootsOf(const ConnectedComponent &cc, std::int32_t vertices) {
  return rootsOf(cc.getComponentCount(), vertices,
                 [&cc](std::int32_t v) { return cc.getComponentId(v, false); });
}

// Appends `value`'s bytes to `bytes`.
template <class Value> void put(std::string &bytes, const Value &value) {
  bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A forest's vertices as bytes: their count, then their keys. Names go by number, each with
// its length. Ids go as the table by id where they are dense and it is the smaller, its size
// first: each id's number there, -1 for an id not met; and otherwise by number, after a 0.
template <class Numbers> std::string keysOf(const Numbers &numbers) {
  const auto count = static_cast<std::size_t>(numbers.vertices());
  std::string bytes;
  put(bytes, std::uint64_t{count});
  if constexpr (EdgeReader<Numbers>::kNames) {
    numbers.inNumberOrder([&](std::string_view name) {
      put(bytes, std::uint64_t{name.size()});
      bytes.append(name);
    });
  } else if (const std::vector<std::int32_t> *byId = numbers.numbersById();
             byId != nullptr && byId->size() <= 2 * count) {
    put(bytes, std::uint64_t{byId->size()});
    bytes.append(reinterpret_cast<const char *>(byId->data()), byId->size() * sizeof(std::int32_t));
  } else {
    put(bytes, std::uint64_t{0});
    // Ids have one size: each is written straight to its number's place.
    constexpr std::size_t kId = sizeof(std::uint64_t);
    const std::size_t start = bytes.size();
    bytes.resize(start + kId * count);
    numbers.eachVertex([&bytes, start](std::int32_t number, std::uint64_t id) {
      std::memcpy(bytes.data() + start + kId * static_cast<std::size_t>(number), &id, kId);
    });
  }
  return bytes;
}

// The trees of this many vertices go in one message: a few MiB, which a budget allows for.
constexpr std::size_t kTreesAMessage = std::size_t{1} << 18;
// What a vertex's tree takes in a message: where it was first met, then its root.
constexpr std::size_t kTreeBytes = sizeof(std::uint64_t) + sizeof(std::int32_t);

// The trees of the forest's vertices `first` up to `last` as bytes: for each by number, where
// it was first met and its root.
std::string treesOf(const Forest &forest, std::size_t first, std::size_t last) {
  std::string bytes((last - first) * kTreeBytes, '\0');
  char *at = bytes.data();
  for (std::size_t v = first; v < last; ++v, at += kTreeBytes) {
    std::memcpy(at, &forest.firstSeen[v], sizeof forest.firstSeen[v]);
    std::memcpy(at + sizeof forest.firstSeen[v], &forest.root[v], sizeof forest.root[v]);
  }
  return bytes;
}

// Sends the forest to rank `to`: its keys, then, once `to` has numbered them, its trees,
// kTreesAMessage vertices a message, so that neither side holds more than one message at once.
// Where `to` could not number the keys, it says so, and the trees stay here.
template <class Numbers>
void sendForest(const Job &job, const Numbers &numbers, const Forest &forest, int to) {
  assert(forest.root.size() == static_cast<std::size_t>(numbers.vertices()));
  job.sendBytes(keysOf(numbers), to);
  if (!job.receiveAnswer(to))
    return;
  for (std::size_t first = 0; first < forest.root.size(); first += kTreesAMessage)
    job.sendBytes(treesOf(forest, first, std::min(forest.root.size(), first + kTreesAMessage)), to);
}

// Reads `value` from `bytes` at `at`, moving `at` past it.
template <class Value> void get(const std::string &bytes, std::size_t &at, Value &value) {
  std::memcpy(&value, bytes.data() + at, sizeof value);
  at += sizeof value;
}

// Numbers here the vertices whose keys (keysOf) are `keys`: local[i] is the number of the
// sender's vertex i. False when that would pass INT32_MAX vertices.
template <class Numbers>
bool numberKeys(const std::string &keys, Numbers &numbers, std::vector<std::int32_t> &local) {
  std::size_t at = 0;
  std::uint64_t count = 0;
  get(keys, at, count);
  local.resize(static_cast<std::size_t>(count));
  if constexpr (EdgeReader<Numbers>::kNames) {
    for (std::int32_t &number : local) {
      std::uint64_t length = 0;
      get(keys, at, length);
      number = numbers.numberOf(std::string_view(keys.data() + at, length));
      at += length;
      if (number < 0)
        return false;
    }
  } else {
    std::uint64_t tableSize = 0;
    get(keys, at, tableSize);
    if (tableSize > 0) {
      // The sender's table by id, read in id order, as this rank's own table lies; the
      // numbers are written where the sender's numbers scatter them, read ahead.
      for (std::uint64_t id = 0; id < tableSize; ++id) {
        if (id + kVerticesAhead < tableSize) {
          std::int32_t ahead = 0;
          std::memcpy(&ahead, keys.data() + at + kVerticesAhead * sizeof ahead, sizeof ahead);
          if (ahead >= 0)
            connected_components_detail::prefetchLine(&local[static_cast<std::size_t>(ahead)],
                                                      true);
        }
        std::int32_t theirs = 0;
        get(keys, at, theirs);
        if (theirs < 0)
          continue;
        const std::int32_t ours = numbers.numberOf(id);
        if (ours < 0)
          return false;
        local[static_cast<std::size_t>(theirs)] = ours;
      }
      return true;
    }
    // A batch of ids at a time, where their numbers lie read ahead first.
    std::array<std::uint64_t, kMostReadAhead> ids{};
    for (std::size_t first = 0; first < local.size(); first += ids.size()) {
      const std::size_t batch = std::min(ids.size(), local.size() - first);
      std::memcpy(ids.data(), keys.data() + at, batch * sizeof ids[0]);
      at += batch * sizeof ids[0];
      numbers.readAhead(ids.data(), batch);
      for (std::size_t k = 0; k < batch; ++k) {
        local[first + k] = numbers.numberOf(ids[k]);
        if (local[first + k] < 0)
          return false;
      }
    }
  }
  return true;
}

// Joins the forest rank `sender` sends (sendForest) to `forest`, numbering its vertices with
// `numbers`. The other forest's trees, as edges from each vertex to its root, join roots of
// this one's: as in a piece, each end stands for its tree's root, so that the Graph has a
// vertex for each tree the edges touch, and its components are the trees joined. What is
// wrong, or "".
template <class Numbers>
std::string mergeForest(const Job &job, int sender, Numbers &numbers, Forest &forest) {
  std::vector<std::int32_t> local;              // the other forest's vertices' numbers here
  const std::size_t known = forest.root.size(); // vertices met here before this merge
  // The sender waits to hear whether its keys were numbered before it sends its trees.
  try {
    if (!numberKeys(job.receiveBytes(sender), numbers, local)) {
      job.sendAnswer(false, sender);
      return "more than " + std::to_string(INT32_MAX) + " vertices";
    }
    for (auto v = static_cast<std::int32_t>(forest.root.size()); v < numbers.vertices(); ++v) {
      forest.root.push_back(v);
      forest.firstSeen.push_back(UINT64_MAX);
    }
  } catch (const std::bad_alloc &) {
    job.sendAnswer(false, sender);
    throw;
  }
  job.sendAnswer(true, sender);
  // Each of the other forest's edges, between the roots of this forest's trees it joins.
  std::vector<std::int32_t> vertexOfRoot(forest.root.size(), -1), rootOfVertex, pairs;
  const auto vertexOf = [&](std::int32_t v) {
    const std::int32_t root = forest.root[static_cast<std::size_t>(v)];
    std::int32_t &vertex = vertexOfRoot[static_cast<std::size_t>(root)];
    if (vertex < 0) {
      vertex = static_cast<std::int32_t>(rootOfVertex.size());
      rootOfVertex.push_back(root);
    }
    return vertex;
  };
  std::string trees;
  std::size_t at = 0;
  for (std::size_t i = 0; i < local.size(); ++i) {
    if (i % kTreesAMessage == 0) {
      trees = job.receiveBytes(sender);
      at = 0;
    }
    if (i + 2 * kVerticesAhead < local.size())
      forest.readAhead(local[i + 2 * kVerticesAhead]);
    if (const std::size_t ahead = i + kVerticesAhead; ahead < local.size()) {
      const auto v = static_cast<std::size_t>(local[ahead]);
      connected_components_detail::prefetchLine(
          &vertexOfRoot[static_cast<std::size_t>(forest.root[v])]);
      const std::size_t theirs = at + kVerticesAhead * kTreeBytes + sizeof(std::uint64_t);
      if (theirs + sizeof(std::int32_t) <= trees.size()) {
        std::int32_t theirRoot = 0;
        std::memcpy(&theirRoot, trees.data() + theirs, sizeof theirRoot);
        connected_components_detail::prefetchLine(&local[static_cast<std::size_t>(theirRoot)]);
      }
    }
    const std::int32_t v = local[i];
    std::uint64_t seen = 0;
    std::int32_t theirRoot = 0;
    get(trees, at, seen);
    get(trees, at, theirRoot);
    // A vertex met here was met first here: the sender's ranks come after this one's.
    if (static_cast<std::size_t>(v) >= known)
      forest.firstSeen[static_cast<std::size_t>(v)] = seen;
    const std::int32_t from = vertexOf(v),
                       to = vertexOf(local[static_cast<std::size_t>(theirRoot)]);
    if (from != to)
      pairs.insert(pairs.end(), {from, to});
  }
  std::vector<std::int32_t> joinedRoot(rootOfVertex.size());
  {
    Graph joined(static_cast<std::int32_t>(rootOfVertex.size()), std::move(pairs));
    const ConnectedComponent cc(&joined, false);
    const std::vector<std::int32_t> first =
        rootsOf(cc, static_cast<std::int32_t>(rootOfVertex.size()));
    for (std::size_t vertex = 0; vertex < rootOfVertex.size(); ++vertex)
      joinedRoot[vertex] = rootOfVertex[static_cast<std::size_t>(first[vertex])];
  }
  for (std::int32_t &root : forest.root) {
    const std::int32_t vertex = vertexOfRoot[static_cast<std::size_t>(root)];
    if (vertex >= 0)
      root = joinedRoot[static_cast<std::size_t>(vertex)];
  }
  return "";
}

// The true line of a bad line in this rank's share `bad`: its line there, after the lines of
// every share of the same file before it, on any rank.
std::int64_t trueLine(const Job &job, const std::vector<Share> &shares,
                      const std::vector<std::int64_t> &linesRead, std::size_t bad,
                      std::int64_t line) {
  // Every share as (file, begin, lines read), gathered from every rank.
  std::vector<std::uint64_t> mine;
  for (std::size_t i = 0; i < shares.size(); ++i)
    mine.insert(mine.end(), {shares[i].file, shares[i].begin, std::uint64_t(linesRead[i])});
  const int count = static_cast<int>(mine.size());
  std::vector<int> counts(static_cast<std::size_t>(job.ranks)), starts(counts.size());
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  std::partial_sum(counts.begin(), counts.end() - 1, starts.begin() + 1);
  std::vector<std::uint64_t> all(static_cast<std::size_t>(starts.back() + counts.back()));
  MPI_Allgatherv(mine.data(), count, MPI_UINT64_T, all.data(), counts.data(), starts.data(),
                 MPI_UINT64_T, MPI_COMM_WORLD);
  if (bad == shares.size())
    return line;
  for (std::size_t i = 0; i < all.size(); i += 3)
    if (all[i] == shares[bad].file && all[i + 1] < shares[bad].begin)
      line += static_cast<std::int64_t>(all[i + 2]);
  return line;
}

// What a rank knows once it has read and labelled its shares: its numbers and its forest, or
// what went wrong, with where a bad line lies.
template <class Numbers> struct ShareLabelling {
  RandomWords random;
  Numbers numbers{random};
  Forest forest;
  std::int64_t edgeCount = 0;
  std::vector<Share> shares;
  std::vector<std::int64_t> linesRead; // by share
  std::size_t badShare = 0;            // the share holding a bad line, or shares.size()
  std::int64_t badLine = 0;            // its line within that share
  std::optional<Failure> failure;

  // Reads and labels this rank's shares of the inputs, in pieces with --memory; stops, with
  // nothing labelled, once `stop` is set. Calls nothing of MPI's.
  void run(const Job &job, const Options &options, const std::atomic<bool> &stop) {
    Edges edges;
    FirstSeen firstSeen(job, forest.firstSeen);
    try {
      shares = sharesOf(job, options.inputs);
      badShare = shares.size();
      EdgeReader<Numbers> reader(options.syntax, numbers, edges);
      std::optional<PieceLabelling<Numbers>> pieces;
      if (options.memory) {
        pieces.emplace(*options.memory, numbers, edges, reader);
        pieces->beforeEachPiece = [&firstSeen](const std::vector<std::int32_t> &pairs) {
          firstSeen.see(pairs);
        };
      }
      // The table by id may grow as far as the text of this rank's shares allows, as
      // label_edges lets it for the files' text.
      std::uint64_t shareBytes = 0;
      for (const Share &share : shares)
        shareBytes += share.end - share.begin;
      reader.knowText(shareBytes);
      TextWindow window;
      std::string reason;
      const auto lines = [&](const char *begin, const char *end) {
        return !stop.load(std::memory_order_relaxed) && reader.piece(begin, end);
      };
      for (std::size_t i = 0; i < shares.size() && !failure && !stop; ++i) {
        const Share &share = shares[i];
        const std::string &path = options.inputs[share.file];
        const std::string name = Options::nameOf(path);
        InputFile input;
        const bool opened = share.whole ? input.open(path, reason)
                                        : input.openRange(path, share.begin, share.end, reason);
        reader.startFile(name, share.begin == 0);
        if (!opened || !window.read(input, lines, reason, share.begin == 0)) {
          failure = Failure{name, reason};
        } else if (!reader.whatIsWrong().empty()) {
          failure = Failure{name, reader.whatIsWrong()};
          badShare = i;
          badLine = reader.lineReached();
        }
        linesRead.push_back(reader.lineReached() - 1);
      }
      if (stop)
        return; // what was read is dropped
      if (!failure && pieces) {
        if (std::string why = pieces->finish(); !why.empty()) {
          failure =
              Failure{options.inputs.empty() ? "" : Options::nameOf(options.inputs.back()), why};
        } else {
          edgeCount = pieces->edgeCount();
          forest.root = rootsOf(pieces->componentCount(), numbers.vertices(),
                                [&pieces](std::int32_t v) { return pieces->componentOf(v); });
        }
      } else if (!failure) {
        firstSeen.see(edges.pairs);
        edgeCount = edges.count();
        Graph graph(numbers.vertices(), std::move(edges.pairs));
        const ConnectedComponent cc(&graph, false);
        forest.root = rootsOf(cc, numbers.vertices());
      }
    } catch (const std::bad_alloc &) {
      failure = Failure{"rank " + std::to_string(job.rank), "not enough memory"};
    }
    linesRead.resize(shares.size(), 0);
  }
};

// Where Open MPI's launcher puts this rank in the job, told before MPI starts; none where the
// environment does not say.
std::optional<Job> jobFromEnvironment() {
  const char *rank = std::getenv("OMPI_COMM_WORLD_RANK"),
             *size = std::getenv("OMPI_COMM_WORLD_SIZE");
  if (rank == nullptr || size == nullptr)
    return std::nullopt;
  Job job;
  const auto readInt = [](const char *text, int &value) {
    const char *end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
  };
  if (!readInt(rank, job.rank) || !readInt(size, job.ranks) || job.rank < 0 ||
      job.rank >= job.ranks)
    return std::nullopt;
  return job;
}

// The checks made before any input is read: a budget too small, and, on rank 0, a labels
// file that cannot be made there, which `labels` then writes.
template <class Numbers>
std::optional<Failure> startChecks(const Job &job, const Options &options,
                                   std::optional<LabelsOutput> &labels) {
  if (options.memory)
    if (std::optional<Failure> refused = PieceLabelling<Numbers>::refusal(*options.memory))
      return refused;
  if (job.rank == 0 && options.labels) {
    labels.emplace();
    Failure refused;
    if (!labels->open(*options.labels, InputsAtStart(options.inputs).files, refused)) {
      labels.reset();
      return refused;
    }
  }
  return std::nullopt;
}

// Work run on a thread of its own while the main thread starts MPI, and told to stop through
// the flag it is given. Cancelling, or going out of scope, stops it and waits for it.
class ReadingAhead {
public:
  ReadingAhead() = default;
  ReadingAhead(const ReadingAhead &) = delete;
  ReadingAhead &operator=(const ReadingAhead &) = delete;
  ~ReadingAhead() { cancel(); }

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

// Labels the inputs across the ranks and writes the results on rank 0: the exit status. Starts
// MPI. Where the launcher says where this rank stands, the rank reads its shares on a thread
// of its own while MPI starts, which takes a large part of a second, and stops if any rank's
// start failed; where it does not say, or says otherwise than MPI, the rank reads them after.
template <class Numbers> int labelAcrossRanks(const Options &options, int &argc, char **&argv) {
  const std::optional<Job> told = jobFromEnvironment();
  std::optional<LabelsOutput> labels;
  std::optional<Failure> startFailure;
  std::optional<ShareLabelling<Numbers>> work;
  ReadingAhead reading;
  if (told) {
    startFailure = startChecks<Numbers>(*told, options, labels);
    if (!startFailure) {
      work.emplace();
      reading.start([&work, &options, job = *told](const std::atomic<bool> &stop) {
        work->run(job, options, stop);
      });
    }
  }
  int threads = MPI_THREAD_SINGLE;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &threads);
  Job job;
  MPI_Comm_rank(MPI_COMM_WORLD, &job.rank);
  MPI_Comm_size(MPI_COMM_WORLD, &job.ranks);
  const bool toldRight = told && told->rank == job.rank && told->ranks == job.ranks;
  if (!toldRight || threads < MPI_THREAD_FUNNELED) {
    reading.cancel();
    if (!toldRight) {
      labels.reset();
      startFailure = startChecks<Numbers>(job, options, labels);
    }
  }
  if (job.anyFailed(startFailure))
    return 1;
  if (reading.running()) {
    reading.finish();
  } else {
    const std::atomic<bool> never{false};
    work.emplace();
    work->run(job, options, never);
  }
  Numbers &numbers = work->numbers;
  Forest &forest = work->forest;
  const std::int64_t edgeCount = work->edgeCount;
  const std::vector<Share> &shares = work->shares;
  std::optional<Failure> &failure = work->failure;
  // A bad line's number counts the lines of the shares of its file before it, on any rank.
  const std::int64_t line = trueLine(job, shares, work->linesRead, work->badShare, work->badLine);
  if (failure && work->badShare < shares.size())
    failure->where += ":" + std::to_string(line);
  if (job.anyFailed(failure))
    return 1;

  // Merges in rounds: in each, every rank at an odd multiple of the step sends its forest to
  // the rank a step below, which joins it to its own. Within a budget, what the pieces and each
  // round freed goes back to the system first, for the next round's room not to come on top.
  for (int step = 1; step < job.ranks; step *= 2) {
    if (options.memory)
      handBackFreeMemory();
    try {
      if (job.rank % (2 * step) == step) {
        sendForest(job, numbers, forest, job.rank - step);
        forest = Forest();
      } else if (job.rank % (2 * step) == 0 && job.rank + step < job.ranks) {
        const std::string why = mergeForest(job, job.rank + step, numbers, forest);
        if (!why.empty())
          failure = Failure{"rank " + std::to_string(job.rank), why};
      }
    } catch (const std::bad_alloc &) {
      failure = Failure{"rank " + std::to_string(job.rank), "not enough memory"};
    }
    if (job.anyFailed(failure))
      return 1;
  }
  std::int64_t edgesInAll = 0;
  MPI_Reduce(&edgeCount, &edgesInAll, 1, MPI_INT64_T, MPI_SUM, 0, MPI_COMM_WORLD);
  int status = 0;
  if (job.rank == 0) {
    try {
      // Components numbered in the order their first vertices were met: where each root's
      // tree was first met, then the roots in that order.
      std::vector<std::uint64_t> firstOfRoot(forest.root.size(), UINT64_MAX);
      for (std::size_t v = 0; v < forest.root.size(); ++v) {
        std::uint64_t &first = firstOfRoot[static_cast<std::size_t>(forest.root[v])];
        first = std::min(first, forest.firstSeen[v]);
      }
      std::vector<std::int32_t> roots;
      for (std::size_t v = 0; v < forest.root.size(); ++v)
        if (firstOfRoot[v] != UINT64_MAX)
          roots.push_back(static_cast<std::int32_t>(v));
      std::sort(roots.begin(), roots.end(), [&firstOfRoot](std::int32_t a, std::int32_t b) {
        return firstOfRoot[static_cast<std::size_t>(a)] < firstOfRoot[static_cast<std::size_t>(b)];
      });
      std::vector<std::uint64_t>().swap(firstOfRoot);
      std::vector<std::int32_t> componentOfRoot(forest.root.size(), -1);
      Results results;
      for (const std::int32_t root : roots)
        componentOfRoot[static_cast<std::size_t>(root)] = results.components++;
      const auto componentOf = [&](std::int32_t v) {
        return componentOfRoot[static_cast<std::size_t>(forest.root[static_cast<std::size_t>(v)])];
      };
      results.vertices = numbers.vertices();
      results.edges = edgesInAll;
      results.largest = largestSizes(results.components, results.vertices, componentOf);
      Progress quiet(false);
      std::string where = "rank 0";
      status = writeResults(options, numbers, labels, quiet, results, componentOf, where);
    } catch (const std::bad_alloc &) {
      report({"rank 0", "not enough memory"});
      status = 1;
    }
  }
  MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return status;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  std::string wrong = readOptions(argc, argv, options);
  if (wrong.empty() && std::count(options.inputs.begin(), options.inputs.end(), "-") > 0)
    wrong = "- (standard input) cannot be shared among ranks; give files";
  int status = 0;
  if (wrong.empty() && options.action == Options::Action::label) {
    status = options.syntax.names ? labelAcrossRanks<NameNumbers>(options, argc, argv)
                                  : labelAcrossRanks<IdNumbers>(options, argc, argv);
  } else {
    MPI_Init(&argc, &argv);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    if (!wrong.empty()) {
      if (rank == 0)
        std::cerr << "label_edges: " << wrong << "\n" << kUsage << std::endl;
      status = 2;
    } else {
      if (rank == 0)
        status = writeOut(options.action == Options::Action::help
                              ? std::string(kUsage) + "\n\n" + kHelp
                              : std::string("label_edges " LABEL_EDGES_VERSION "\n"));
      MPI_Bcast(&status, 1, MPI_INT, 0, MPI_COMM_WORLD);
    }
  }
  MPI_Finalize();
  return status;
}
