// label_edges: labels the connected components of a graph given as a text edge list, with the
// classes of main.cpp, and prints a summary of four lines; --labels OUT also writes every
// vertex's component to OUT.
//
//   label_edges [--labels OUT] [--names] [--delimiter C] [--header] [--memory SIZE] FILE...
//
// One edge a line: two ids, whole numbers from 0 to 2^63-1 (or, with --names, two names), apart
// by spaces or tabs, or by the byte C; further fields are ignored. Blank lines and lines
// starting with '#' or '%' are skipped; "\n", "\r\n" and a lone "\r" end a line. The files are
// read as one list, plain or gzip- or zstd-compressed, in pieces. The vertices are the ids that
// occur, numbered in the order they first appear; self-loops and repeated edges are kept. With
// --memory the edges are labelled in pieces too, within SIZE bytes.
#include "main.cpp"

#include <fcntl.h>
#include <malloc.h>
#ifdef LABEL_EDGES_TCMALLOC
#include <gperftools/malloc_extension_c.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#ifdef LABEL_EDGES_ZSTD
#include <zstd.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#ifndef LABEL_EDGES_VERSION
#define LABEL_EDGES_VERSION "unknown"
#endif

namespace {

constexpr const char *kUsage = "usage: label_edges [--labels OUT] [--names] [--delimiter C] "
                               "[--header] [--memory SIZE] FILE...  (FILE - reads standard input)";

constexpr const char *kHelp =
    "Labels the connected components of the graph in FILE, a text edge list of one edge a line,\n"
    "and prints its vertices, edges, components and the sizes of the ten largest. Several FILEs\n"
    "are read as one list; - reads standard input. Files may be gzip- or zstd-compressed.\n"
    "\n"
    "  --labels OUT    also write \"<vertex> <component>\" for every vertex to OUT, replaced\n"
    "                  once the run succeeds; OUT - writes them to standard output, in place\n"
    "                  of the summary\n"
    "  --names         take every field as a name, not as a whole number\n"
    "  --delimiter C   fields are apart by the byte C (for example , or ;), not by blanks\n"
    "  --header        skip the first line of each FILE\n"
    "  --memory SIZE   label in pieces, within SIZE bytes (K, M, G or T: 1024, 1024^2, ...)\n"
    "                  and a little more, however many edges there are\n"
    "  -h, --help      show this help\n"
    "  --version       show the version\n";

constexpr std::uint64_t kLargestId = INT64_MAX;

// What went wrong, for the line "label_edges: <where>: <what>".
struct Failure {
  std::string where, what;
};

void report(const Failure &failure) {
  std::cerr << "label_edges: " << failure.where << ": " << failure.what << std::endl;
}

std::string systemReason(int error) {
  return std::strerror(error);
}

// Tells, on standard error when it is a terminal and the input is large, how far the run has
// come; clears what it wrote before any other line, and when it goes.
class Progress {
public:
  explicit Progress(bool terminal) : onTerminal(terminal) {}
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress() { clear(); }

  // `done` of `total` bytes of the files read; a total of 0 is not known.
  void reading(std::uint64_t done, std::uint64_t total) {
    if (!onTerminal || std::max(done, total) < kLargeInput)
      return;
    large = true;
    shown = true;
    std::cerr << "\r\033[Klabel_edges: reading, " << (done >> 20);
    if (total > 0)
      std::cerr << " of " << (total >> 20);
    std::cerr << " MiB" << std::flush;
  }
  void phase(const char *what) {
    if (!large)
      return;
    shown = true;
    std::cerr << "\r\033[Klabel_edges: " << what << std::flush;
  }
  void clear() {
    if (shown)
      std::cerr << "\r\033[K" << std::flush;
    shown = false;
  }

  // Input this large shows progress.
  static constexpr std::uint64_t kLargeInput = std::uint64_t{64} << 20;

private:
  const bool onTerminal;
  bool large = false; // the input is, and its progress shows
  bool shown = false; // the line holds progress now
};

// Random words for the tables' hashes, drawn anew each run, so that no input can be chosen
// to make them collide.
class RandomWords {
public:
  RandomWords() {
    std::uint32_t words[6] = {};
    try {
      std::random_device device;
      for (std::uint32_t &word : words)
        word = device();
    } catch (const std::exception &) {
      // No source of entropy: the clock and where the stack lies still differ from run to run.
      words[0] = static_cast<std::uint32_t>(std::time(nullptr));
      words[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&words));
      words[2] = static_cast<std::uint32_t>(getpid());
    }
    std::seed_seq seed(std::begin(words), std::end(words));
    engine.seed(seed);
  }
  std::uint64_t operator()() { return engine(); }

private:
  std::mt19937_64 engine;
};

// Simple tabulation hashing of 64-bit keys: a random word for each byte value at each place,
// xored. For any set of keys, linear probing over its values takes expected constant time an
// operation.
class TabulationHash {
public:
  explicit TabulationHash(RandomWords &random) {
    for (auto &table : tables)
      for (std::uint64_t &word : table)
        word = random();
  }
  std::uint64_t operator()(std::uint64_t key) const {
    std::uint64_t hash = 0;
    for (unsigned place = 0; place < 8; ++place, key >>= 8)
      hash ^= tables[place][key & 0xff];
    return hash;
  }

private:
  std::uint64_t tables[8][256];
};

// The most ids whose lookups are read ahead at once: enough for their cache misses to overlap,
// few enough for what they read to stay in the cache until it is used.
constexpr std::size_t kMostReadAhead = 128;

// Slots of an open-addressing table of 2^bits slots, at most half full, probed linearly from
// the top bits of a key's hash; each holds a vertex number, or -1 when free.
class Slots {
public:
  Slots() {
    grow(0, [](std::size_t) { return std::uint64_t{0}; });
  }

  // The slot, probing from the one of `hash`, that holds a number `same` accepts, or else the
  // first free one.
  template <class Same> std::size_t probe(std::uint64_t hash, Same same) const {
    std::size_t slot = startOf(hash);
    while (numbers[slot] >= 0 && !same(numbers[slot]))
      slot = (slot + 1) & (numbers.size() - 1);
    return slot;
  }
  // Reads ahead the slot that probing for `hash` starts at. Like every helper that only
  // reads ahead, it is always inlined, lest GCC take it for one without effects.
  [[gnu::always_inline]] void readAhead(std::uint64_t hash) const {
    connected_components_detail::prefetchLine(&numbers[startOf(hash)]);
  }
  // What the slot that probing for `hash` starts at holds.
  std::int32_t numberAtStart(std::uint64_t hash) const { return numbers[startOf(hash)]; }
  // The number of the key whose hash is `hash`, found by same(number), among the `count`
  // numbered; when there is none, the key is given the number `count`, and isNew is set,
  // unless there are INT32_MAX numbers already: then -1. hashOf(n) is number n's hash.
  template <class Same, class HashOf>
  std::int32_t numberOf(std::uint64_t hash, std::size_t count, Same same, HashOf hashOf,
                        bool &isNew) {
    std::size_t slot = probe(hash, same);
    isNew = numbers[slot] < 0 && count < std::size_t{INT32_MAX};
    if (!isNew)
      return numbers[slot];
    if (2 * (count + 1) > numbers.size()) { // more than half full with one more
      grow(count, hashOf);
      slot = probe(hash, same);
    }
    numbers[slot] = static_cast<std::int32_t>(count);
    return numbers[slot];
  }
  // Twice as many slots, holding again the numbers 0 to count - 1, number n by hashOf(n).
  template <class HashOf> void grow(std::size_t count, HashOf hashOf) {
    bits = numbers.empty() ? 10 : bits + 1;
    numbers.assign(std::size_t{1} << bits, -1);
    for (std::size_t number = 0; number < count; ++number)
      numbers[probe(hashOf(number), [](std::int32_t) { return false; })] =
          static_cast<std::int32_t>(number);
  }
  void release() {
    std::vector<std::int32_t>().swap(numbers);
    bits = 0;
  }
  std::uint64_t bytes() const { return 4 * std::uint64_t{numbers.capacity()}; }

private:
  std::vector<std::int32_t> numbers;
  unsigned bits = 0;

  // The slot probing for `hash` starts at: its top bits.
  std::size_t startOf(std::uint64_t hash) const { return std::size_t(hash >> (64 - bits)); }
};

// Vertex numbers of ids of any size, in order of first appearance.
class IdTable {
public:
  explicit IdTable(RandomWords &random) : hash(random) {}

  // The number of `id`, the next one when it is new; -1 when it is new and there are
  // INT32_MAX vertices already.
  std::int32_t numberOf(std::uint64_t id) {
    bool isNew = false;
    const std::int32_t number = slots.numberOf(
        hash(id), ids.size(), [this, id](std::int32_t n) { return ids[std::size_t(n)] == id; },
        [this](std::size_t n) { return hash(ids[n]); }, isNew);
    if (isNew)
      ids.push_back(id);
    return number;
  }

  // Reads ahead, for each of the `count` ids at `keys`, the slot numberOf starts at, then the
  // id that slot names, so that the cache misses of many lookups overlap; changes nothing.
  [[gnu::always_inline]] void readAhead(const std::uint64_t *keys, std::size_t count) const {
    std::uint64_t hashes[kMostReadAhead];
    for (std::size_t k = 0; k < count; ++k) {
      hashes[k] = hash(keys[k]);
      slots.readAhead(hashes[k]);
    }
    for (std::size_t k = 0; k < count; ++k)
      if (const std::int32_t number = slots.numberAtStart(hashes[k]); number >= 0)
        connected_components_detail::prefetchLine(&ids[std::size_t(number)]);
  }
  // The ids, by number.
  const std::vector<std::uint64_t> &byNumber() const { return ids; }

  std::uint64_t bytes() const {
    return sizeof hash + slots.bytes() + 8 * std::uint64_t{ids.capacity()};
  }
  // The most its next growth takes at once besides: a block twice the largest one's size.
  std::uint64_t growthBytes() const {
    return 2 * std::max(slots.bytes(), 8 * std::uint64_t{ids.capacity()});
  }

  void release() {
    slots.release();
    std::vector<std::uint64_t>().swap(ids);
  }

private:
  TabulationHash hash;
  Slots slots;
  std::vector<std::uint64_t> ids;
};

// Numbers ids in the order they first appear: through a table indexed by id while every id
// lies below a bound the input's size sets (4 bytes an entry, at most 2 a byte of text), and
// through an IdTable from the first id that does not on.
class IdNumbers {
public:
  explicit IdNumbers(RandomWords &random) : table(random) {}

  // The input holds at least `bytes` bytes of text.
  void knowText(std::uint64_t bytes) {
    denseBound = std::min(denseCap, std::max(denseBound, bytes / 2 + (1u << 16)));
  }

  // The table by id holds at most `entries`, whatever the input's size.
  void capDense(std::uint64_t entries) {
    denseCap = std::max<std::uint64_t>(entries, 1);
    denseBound = std::min(denseBound, denseCap);
  }

  // The bytes the numbers take, and the most their next growth takes at once besides: the
  // table by id's next size, or the hashed table its ids move to.
  std::uint64_t bytes() const { return 4 * std::uint64_t{byId.capacity()} + table.bytes(); }
  std::uint64_t growthBytes() const {
    if (sparse)
      return table.growthBytes();
    const std::uint64_t next = std::min<std::uint64_t>(denseBound, 2 * std::uint64_t{byId.size()});
    return std::max(4 * next, 24 * std::uint64_t(count) + table.bytes());
  }

  // The number of `id`, the next one when it is new; -1 when it is new and there are
  // INT32_MAX vertices already.
  std::int32_t numberOf(std::uint64_t id) {
    if (!sparse) {
      if (id < byId.size() || coverDensely(id))
        return numberIn(byId[static_cast<std::size_t>(id)]);
      goSparse();
    }
    return table.numberOf(id);
  }

  // Reads ahead where numberOf will look for each of the `idCount` ids at `ids`, at most
  // kMostReadAhead, so that their cache misses overlap; changes nothing.
  [[gnu::always_inline]] void readAhead(const std::uint64_t *ids, std::size_t idCount) const {
    if (sparse) {
      table.readAhead(ids, idCount);
      return;
    }
    for (std::size_t k = 0; k < idCount; ++k)
      if (ids[k] < byId.size())
        connected_components_detail::prefetchLine(&byId[std::size_t(ids[k])]);
  }
  std::int32_t vertices() const {
    return sparse ? static_cast<std::int32_t>(table.byNumber().size()) : count;
  }

  // Calls line(id, number) for every id, in increasing id order.
  template <class Line> void inLabelOrder(Line line) {
    if (!sparse) {
      for (std::size_t id = 0; id < byId.size(); ++id)
        if (byId[id] >= 0)
          line(std::uint64_t{id}, byId[id]);
      return;
    }
    const std::vector<std::uint64_t> &ids = table.byNumber();
    std::vector<std::int32_t> order(ids.size());
    for (std::size_t number = 0; number < order.size(); ++number)
      order[number] = static_cast<std::int32_t>(number);
    std::sort(order.begin(), order.end(), [&ids](std::int32_t a, std::int32_t b) {
      return ids[static_cast<std::size_t>(a)] < ids[static_cast<std::size_t>(b)];
    });
    for (const std::int32_t number : order)
      line(ids[static_cast<std::size_t>(number)], number);
  }

  // While the ids are dense, the table by id: the number of every id below its size, -1 for
  // an id not met; null once the ids are hashed.
  const std::vector<std::int32_t> *numbersById() const { return sparse ? nullptr : &byId; }

  // Calls key(number, id) for every vertex, in whichever order is quickest.
  template <class Key> void eachVertex(Key key) const {
    if (sparse) {
      const std::vector<std::uint64_t> &ids = table.byNumber();
      for (std::size_t number = 0; number < ids.size(); ++number)
        key(static_cast<std::int32_t>(number), ids[number]);
      return;
    }
    for (std::size_t id = 0; id < byId.size(); ++id)
      if (byId[id] >= 0)
        key(byId[id], std::uint64_t{id});
  }

  // Frees the numbers, which only the labels file needs.
  void release() {
    std::vector<std::int32_t>().swap(byId);
    table.release();
  }

private:
  std::uint64_t denseBound = 1u << 16;
  std::uint64_t denseCap = UINT64_MAX;
  bool sparse = false;
  std::vector<std::int32_t> byId; // -1 for an id not seen yet
  IdTable table;
  std::int32_t count = 0; // while dense; then the table counts them

  std::int32_t numberIn(std::int32_t &number) {
    if (number < 0) {
      if (count == INT32_MAX)
        return -1;
      number = count++;
    }
    return number;
  }

  // Grows the table to hold `id`, doubling; false when id lies past the bound.
  bool coverDensely(std::uint64_t id) {
    if (id >= denseBound)
      return false;
    const std::uint64_t size = std::min<std::uint64_t>(
        denseBound, std::max<std::uint64_t>(id + 1, 2 * std::uint64_t{byId.size()}));
    byId.resize(static_cast<std::size_t>(size), -1);
    return true;
  }

  // Moves the ids seen to the table, in the order they were numbered.
  void goSparse() {
    std::vector<std::uint64_t> byNumber(static_cast<std::size_t>(count));
    for (std::size_t id = 0; id < byId.size(); ++id)
      if (byId[id] >= 0)
        byNumber[static_cast<std::size_t>(byId[id])] = id;
    std::vector<std::int32_t>().swap(byId);
    for (const std::uint64_t id : byNumber)
      table.numberOf(id);
    sparse = true;
  }
};

// Hashes names: a polynomial in a random point over the prime 2^61-1, with the name's length
// and then its bytes, seven at a time, as coefficients. Two different names of up to L bytes
// get the same value with chance at most L / 2^61 / 7 + 1 / 2^61.
class NameHash {
public:
  explicit NameHash(RandomWords &random) : point(1 + random() % (kPrime - 1)) {}
  std::uint64_t operator()(std::string_view name) const {
    std::uint64_t value = name.size() % kPrime;
    for (std::size_t at = 0; at < name.size(); at += 7) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, name.data() + at, std::min<std::size_t>(7, name.size() - at));
      value = add(times(value, point), chunk);
    }
    return value;
  }

private:
  static constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
  const std::uint64_t point;

  static std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b; // both below 2^61
    return sum >= kPrime ? sum - kPrime : sum;
  }
  static std::uint64_t times(std::uint64_t a, std::uint64_t b) {
    __extension__ using Wide = unsigned __int128;
    const Wide product = Wide{a} * b;
    return add(static_cast<std::uint64_t>(product) & kPrime,
               static_cast<std::uint64_t>(product >> 61));
  }
};

// Vertex numbers of names, in order of first appearance; the names are kept once each.
class NameNumbers {
public:
  explicit NameNumbers(RandomWords &random) : nameHash(random), slotHash(random) {}

  void knowText(std::uint64_t) {}

  // The number of `name` (not empty), the next one when it is new; -1 when it is new and
  // there are INT32_MAX vertices already.
  std::int32_t numberOf(std::string_view name) {
    const std::uint64_t value = nameHash(name);
    bool isNew = false;
    const std::int32_t number = slots.numberOf(
        slotHash(value), values.size(),
        [this, value, name](std::int32_t n) {
          return values[std::size_t(n)] == value && nameOf(n) == name;
        },
        [this](std::size_t n) { return slotHash(values[n]); }, isNew);
    if (isNew) {
      nameBytes.insert(nameBytes.end(), name.begin(), name.end());
      ends.push_back(nameBytes.size());
      values.push_back(value);
    }
    return number;
  }

  std::int32_t vertices() const { return static_cast<std::int32_t>(ends.size()); }

  // The bytes the names and their numbers take, and the most their next growth takes at once
  // besides: a block twice the largest one's size.
  std::uint64_t bytes() const {
    return sizeof slotHash + slots.bytes() + 8 * std::uint64_t{values.capacity()} +
           8 * std::uint64_t{ends.capacity()} + nameBytes.capacity();
  }
  std::uint64_t growthBytes() const {
    return 2 * std::max({slots.bytes(), 8 * std::uint64_t{values.capacity()},
                         8 * std::uint64_t{ends.capacity()}, std::uint64_t{nameBytes.capacity()}});
  }
  void capDense(std::uint64_t) {}

  // Calls line(name, number) for every name, in increasing byte order.
  template <class Line> void inLabelOrder(Line line) {
    slots.release();
    std::vector<std::uint64_t>().swap(values);
    std::vector<std::int32_t> order(ends.size());
    for (std::size_t number = 0; number < order.size(); ++number)
      order[number] = static_cast<std::int32_t>(number);
    std::sort(order.begin(), order.end(),
              [this](std::int32_t a, std::int32_t b) { return nameOf(a) < nameOf(b); });
    for (const std::int32_t number : order)
      line(nameOf(number), number);
  }

  // Calls key(name) for every vertex, by number.
  template <class Key> void inNumberOrder(Key key) const {
    for (std::size_t number = 0; number < ends.size(); ++number)
      key(nameOf(static_cast<std::int32_t>(number)));
  }

  void release() {
    slots.release();
    std::vector<std::uint64_t>().swap(values);
    std::vector<std::size_t>().swap(ends);
    std::vector<char>().swap(nameBytes);
  }

private:
  NameHash nameHash;
  TabulationHash slotHash;
  Slots slots;
  std::vector<std::uint64_t> values; // by number, each name's nameHash
  std::vector<std::size_t> ends;     // by number, where each name ends in `nameBytes`
  std::vector<char> nameBytes;       // the names, one after another

  std::string_view nameOf(std::int32_t number) const {
    const auto n = static_cast<std::size_t>(number);
    const std::size_t begin = n == 0 ? 0 : ends[n - 1];
    return {nameBytes.data() + begin, ends[n] - begin};
  }
};

// Whether a file's first `had` bytes, `magic`, begin gzip or zstd data.
bool isGzip(const unsigned char *magic, std::size_t had) {
  return had >= 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}
bool isZstd(const unsigned char *magic, std::size_t had) {
  return had >= 4 && magic[0] == 0x28 && magic[1] == 0xb5 && magic[2] == 0x2f && magic[3] == 0xfd;
}

// One input's text, read from its current offset in pieces with plain reads, and
// decompressed where its first bytes say it is gzip or zstd.
class InputFile {
public:
  InputFile() = default;
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;
  ~InputFile() {
    if (format == Format::gzip)
      inflateEnd(&gzip);
#ifdef LABEL_EDGES_ZSTD
    ZSTD_freeDStream(zstd);
#endif
    if (fd > STDIN_FILENO)
      ::close(fd);
  }

  // Opens `path`, or standard input for "-"; false, with the reason, when it cannot be read.
  bool open(const std::string &path, std::string &reason) {
    fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return failWith(errno, reason);
    struct stat info {};
    if (fstat(fd, &info) != 0)
      return failWith(errno, reason);
    if (S_ISDIR(info.st_mode))
      return failWith(EISDIR, reason);
    if (S_ISREG(info.st_mode))
      posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return sniff(reason);
  }

  // Opens the bytes `begin` up to `end` of the plain file `path`; false, with the reason,
  // when it cannot be read.
  bool openRange(const std::string &path, std::uint64_t begin, std::uint64_t end,
                 std::string &reason) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || lseek(fd, static_cast<off_t>(begin), SEEK_SET) < 0)
      return failWith(errno, reason);
    rawLeft = end - begin;
    return true;
  }

  // Reads up to `room` bytes of text into `into`: how many, 0 at the end, -1 with the reason
  // when the file cannot be read or its compressed data are bad.
  std::ptrdiff_t read(char *into, std::size_t room, std::string &reason) {
    switch (format) {
    case Format::plain:
      return readPlain(into, room, reason);
    case Format::gzip:
      return readGzip(into, room, reason);
    case Format::zstd:
      return readZstd(into, room, reason);
    }
    return -1;
  }

  // The bytes of the file itself read so far.
  std::uint64_t bytesRead() const {
    return rawBytes;
  }

private:
  enum class Format { plain, gzip, zstd };
  static constexpr std::size_t kCompressedPiece = std::size_t{1} << 18;

  int fd = -1;
  Format format = Format::plain;
  std::uint64_t rawBytes = 0;
  std::uint64_t rawLeft = UINT64_MAX; // the bytes of the file left to read
  // Bytes read from the file and not yet handed on (plain) or decompressed.
  std::vector<unsigned char> pending;
  std::size_t pendingAt = 0;
  bool rawEnd = false;
  z_stream gzip{};
  bool memberEnded = false;
#ifdef LABEL_EDGES_ZSTD
  ZSTD_DStream *zstd = nullptr;
  bool frameEnded = false;
#endif

  static bool failWith(int error, std::string &reason) {
    reason = systemReason(error);
    return false;
  }

  // Reads the file's own bytes into `to`, retrying interrupted reads: how many, 0 at its end.
  std::ptrdiff_t readRaw(void *to, std::size_t room, std::string &reason) {
    room = static_cast<std::size_t>(std::min<std::uint64_t>(room, rawLeft));
    for (;;) {
      const ssize_t got = room == 0 ? 0 : ::read(fd, to, room);
      if (got >= 0) {
        rawBytes += static_cast<std::uint64_t>(got);
        rawLeft -= static_cast<std::uint64_t>(got);
        return got;
      }
      if (errno != EINTR) {
        reason = systemReason(errno);
        return -1;
      }
    }
  }

  // Reads the next piece of compressed data once the last is used up; false on an error.
  bool refill(std::string &reason) {
    if (pendingAt < pending.size() || rawEnd)
      return true;
    pending.resize(kCompressedPiece);
    const std::ptrdiff_t got = readRaw(pending.data(), pending.size(), reason);
    if (got < 0)
      return false;
    pending.resize(static_cast<std::size_t>(got));
    pendingAt = 0;
    rawEnd = got == 0;
    return true;
  }

  // Reads the first bytes, which tell the format.
  bool sniff(std::string &reason) {
    unsigned char magic[4];
    std::size_t had = 0;
    while (had < sizeof magic) {
      const std::ptrdiff_t got = readRaw(magic + had, sizeof magic - had, reason);
      if (got < 0)
        return false;
      if (got == 0)
        break;
      had += static_cast<std::size_t>(got);
    }
    pending.assign(magic, magic + had);
    rawEnd = had < sizeof magic;
    if (isGzip(magic, had)) {
      // 15 + 16: a window of up to 32 KiB, and a gzip header and trailer.
      if (inflateInit2(&gzip, 15 + 16) != Z_OK)
        throw std::bad_alloc();
      format = Format::gzip;
    } else if (isZstd(magic, had)) {
#ifdef LABEL_EDGES_ZSTD
      zstd = ZSTD_createDStream();
      if (zstd == nullptr)
        throw std::bad_alloc();
      format = Format::zstd;
#else
      reason = "zstd-compressed, which this build does not read";
      return false;
#endif
    }
    return true;
  }

  std::ptrdiff_t readPlain(char *into, std::size_t room, std::string &reason) {
    if (pendingAt < pending.size()) {
      const std::size_t given = std::min(room, pending.size() - pendingAt);
      std::memcpy(into, pending.data() + pendingAt, given);
      pendingAt += given;
      return static_cast<std::ptrdiff_t>(given);
    }
    if (rawEnd)
      return 0;
    return readRaw(into, room, reason);
  }

  // Several gzip members one after another, as concatenated files and parallel compressors
  // make them, read as one text.
  std::ptrdiff_t readGzip(char *into, std::size_t room, std::string &reason) {
    gzip.next_out = reinterpret_cast<Bytef *>(into);
    gzip.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
    const uInt offered = gzip.avail_out;
    while (gzip.avail_out == offered) {
      if (!refill(reason))
        return -1;
      const std::size_t available = pending.size() - pendingAt;
      if (memberEnded) {
        if (available == 0)
          break;
        inflateReset(&gzip);
        memberEnded = false;
      }
      gzip.next_in = pending.data() + pendingAt;
      gzip.avail_in = static_cast<uInt>(available);
      const int result = inflate(&gzip, Z_NO_FLUSH);
      pendingAt = pending.size() - gzip.avail_in;
      if (result == Z_STREAM_END) {
        memberEnded = true;
      } else if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (result == Z_BUF_ERROR) {
        if (rawEnd && pendingAt == pending.size()) {
          reason = "unexpected end of file";
          return -1;
        }
      } else if (result != Z_OK) {
        reason = gzip.msg != nullptr ? gzip.msg : "corrupt data";
        return -1;
      }
    }
    return static_cast<std::ptrdiff_t>(offered - gzip.avail_out);
  }

#ifdef LABEL_EDGES_ZSTD
  std::ptrdiff_t readZstd(char *into, std::size_t room, std::string &reason) {
    ZSTD_outBuffer out{into, room, 0};
    while (out.pos == 0) {
      if (!refill(reason))
        return -1;
      const bool noneLeft = rawEnd && pendingAt == pending.size();
      if (noneLeft && frameEnded)
        break;
      ZSTD_inBuffer in{pending.data(), pending.size(), pendingAt};
      const std::size_t result = ZSTD_decompressStream(zstd, &out, &in);
      pendingAt = in.pos;
      if (ZSTD_isError(result)) {
        reason = ZSTD_getErrorName(result);
        return -1;
      }
      frameEnded = result == 0;
      if (out.pos == 0 && noneLeft && !frameEnded) {
        reason = "unexpected end of file";
        return -1;
      }
    }
    return static_cast<std::ptrdiff_t>(out.pos);
  }
#else
  std::ptrdiff_t readZstd(char *, std::size_t, std::string &) {
    return -1;
  }
#endif
};

// Hands an input's text on in pieces of whole lines, from a window that grows only for a line
// longer than itself; a UTF-8 byte-order mark at the start is dropped.
class TextWindow {
public:
  // Calls lines(begin, end) for each piece, each the whole lines read so far, the last one
  // to the end of the text, until it returns false; false, with the reason, when the input
  // cannot be read. A text that does not start a file has no byte-order mark to drop.
  template <class Lines>
  bool read(InputFile &input, Lines &&lines, std::string &reason, bool atFileStart = true) {
    std::size_t filled = 0;
    bool atStart = atFileStart;
    for (bool atEnd = false; !atEnd;) {
      if (filled == buffer.size())
        buffer.resize(2 * buffer.size());
      // A piece ends after its last line end; the bytes kept from the last piece hold none
      // but a trailing '\r', which a '\n' may follow.
      const std::size_t searchFrom = filled == 0 ? 0 : filled - 1;
      const std::ptrdiff_t got = input.read(buffer.data() + filled, buffer.size() - filled, reason);
      if (got < 0)
        return false;
      atEnd = got == 0;
      filled += static_cast<std::size_t>(got);
      if (atStart) {
        if (filled < 3 && !atEnd)
          continue;
        atStart = false;
        if (filled >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0) {
          filled -= 3;
          std::memmove(buffer.data(), buffer.data() + 3, filled);
        }
      }
      const std::size_t whole = atEnd ? filled : wholeLines(searchFrom, filled);
      if (whole > 0 && !lines(buffer.data(), buffer.data() + whole))
        return true;
      filled -= whole;
      std::memmove(buffer.data(), buffer.data() + whole, filled);
    }
    return true;
  }

private:
  static constexpr std::size_t kWindow = std::size_t{1} << 20;
  std::vector<char> buffer = std::vector<char>(kWindow);

  // How many bytes of the buffer's first `filled` make whole lines, looking for the last line
  // end from `from` on; a '\r' last of all may yet be part of "\r\n", and waits.
  std::size_t wholeLines(std::size_t from, std::size_t filled) const {
    std::size_t at = filled;
    if (at > from && buffer[at - 1] == '\r')
      --at;
    for (; at > from; --at)
      if (buffer[at - 1] == '\n' || buffer[at - 1] == '\r')
        return at;
    return 0;
  }
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first character from `at` on that is not a blank, or `stop`.
const char *pastBlanks(const char *at, const char *stop) {
  while (at < stop && isBlank(*at))
    ++at;
  return at;
}

// Where the line from `at` ends: at its '\n' or '\r', or at `end`.
const char *lineEnd(const char *at, const char *end) {
  while (at < end && *at != '\n' && *at != '\r')
    ++at;
  return at;
}

// The start of the line after the line end at `eol` (or `end`); "\r\n" is one line end.
const char *nextLine(const char *eol, const char *end) {
  if (eol == end)
    return end;
  if (*eol == '\r' && eol + 1 < end && eol[1] == '\n')
    return eol + 2;
  return eol + 1;
}

// Reads the digits at `at` into `id`, moving `at` past them; false when they make more than
// the largest id.
[[gnu::always_inline]] inline bool readDigits(const char *&at, const char *end, std::uint64_t &id) {
  // 18 digits make at most 10^18 - 1, below the largest id: only digits past those are checked.
  const char *const unchecked = end - at > 18 ? at + 18 : end;
  std::uint64_t value = 0;
  for (; at < unchecked && isDigit(*at); ++at)
    value = value * 10 + static_cast<std::uint64_t>(*at - '0');
  for (; at < end && isDigit(*at); ++at) {
    const auto digit = static_cast<std::uint64_t>(*at - '0');
    if (value > (kLargestId - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  id = value;
  return true;
}

// Reads the line at `at` the common way, two ids apart by blanks and its end, moving `at` to
// the next line; false, with `at` unmoved, for any other line.
bool readPlainEdge(const char *&at, const char *end, std::uint64_t &v, std::uint64_t &w) {
  const char *c = pastBlanks(at, end);
  if (c == end || !isDigit(*c) || !readDigits(c, end, v) || c == end || !isBlank(*c))
    return false;
  c = pastBlanks(c, end);
  if (c == end || !isDigit(*c) || !readDigits(c, end, w))
    return false;
  if (c < end && isBlank(*c))
    c = lineEnd(c, end); // further fields, ignored
  else if (c < end && *c != '\n' && *c != '\r')
    return false;
  at = nextLine(c, end);
  return true;
}

// A field as a message shows it: safe to print, and not too long.
std::string shown(std::string_view field) {
  std::string text;
  for (const char c : field) {
    if (text.size() == 40) {
      text += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7f ? c : '?';
  }
  return text;
}

// How the fields of a line are told apart and read.
struct Syntax {
  char delimiter = '\0'; // '\0': fields apart by runs of blanks
  bool names = false;
  bool header = false;
};

// The fields of one line, in turn: runs of non-blanks, or with a delimiter what lies between
// delimiters, blanks around it trimmed.
class Fields {
public:
  Fields(const char *from, const char *lineStop, char delimiter)
      : at(from), stop(lineStop), separator(delimiter) {}

  // The next field; false when the line has no more.
  bool next(std::string_view &field) {
    if (separator == '\0') {
      at = pastBlanks(at, stop);
      if (at == stop)
        return false;
      const char *begin = at;
      while (at < stop && !isBlank(*at))
        ++at;
      field = {begin, std::size_t(at - begin)};
      return true;
    }
    if (!more)
      return false;
    const char *begin = pastBlanks(at, stop);
    const char *fieldEnd = std::find(begin, stop, separator);
    more = fieldEnd != stop;
    at = more ? fieldEnd + 1 : stop;
    while (fieldEnd > begin && isBlank(fieldEnd[-1]))
      --fieldEnd;
    field = {begin, std::size_t(fieldEnd - begin)};
    return true;
  }

private:
  const char *at;
  const char *const stop;
  const char separator;
  bool more = true;
};

// The edges read so far, as two vertex numbers an edge.
struct Edges {
  std::vector<std::int32_t> pairs;
  std::int64_t count() const { return static_cast<std::int64_t>(pairs.size() / 2); }
};

// Reads the inputs' lines into edges, numbering their vertices with Numbers (IdNumbers or
// NameNumbers); stops at the first line that is not an edge, with where and what.
template <class Numbers> class EdgeReader {
public:
  static constexpr bool kNames = std::is_same_v<Numbers, NameNumbers>;

  EdgeReader(const Syntax &lineSyntax, Numbers &vertexNumbers, Edges &read)
      : syntax(lineSyntax), numbers(vertexNumbers), edges(read),
        plainIds(!kNames && lineSyntax.delimiter == '\0') {}

  // Starts the file `name`, or a part of it not at its start: its lines are numbered from 1,
  // and only a file's start has a header to skip.
  void startFile(std::string name, bool fromItsStart = true) {
    fileName = std::move(name);
    line = 1;
    skipFirst = syntax.header && fromItsStart;
  }

  // The line reached: the bad one, or past the last one read.
  std::int64_t lineReached() const { return line; }
  const std::string &whatIsWrong() const { return what; }

  // Reads the whole lines from `at` to `end`; false at a bad line, then failure() says why.
  bool piece(const char *at, const char *end) {
    textBytes += std::uint64_t(end - at);
    numbers.knowText(textBytes);
    while (at < end) {
      if (skipFirst) {
        skipFirst = false;
        at = nextLine(lineEnd(at, end), end);
        ++line;
        continue;
      }
      if constexpr (!kNames) {
        const std::size_t read = plainIds ? readPlainLines(at, end) : 0;
        for (std::size_t k = 0; k < read; k += 2) {
          const std::int32_t first = numbers.numberOf(plainBatch[k]);
          if (!add(first, first < 0 ? -1 : numbers.numberOf(plainBatch[k + 1])))
            return false;
        }
        if (read > 0)
          continue;
      }
      // A line of any other form.
      std::int32_t first = 0, second = 0;
      const char *eol = lineEnd(at, end);
      const bool edge = readLine(at, eol, first, second);
      at = nextLine(eol, end);
      if (edge) {
        if (!add(first, second))
          return false;
      } else if (!what.empty()) {
        return false; // a bad line
      } else {
        ++line; // a blank line or a comment
      }
    }
    return true;
  }

  // The text bytes read, for the dense table's bound, before any of it is.
  void knowText(std::uint64_t bytes) { numbers.knowText(bytes); }

  // Once `edges` holds `firstLimit` edges, atLimit(limit) is asked before the next is added:
  // "" to go on, having emptied `edges` or raised `limit`, or what is wrong. Without it, the
  // edges are held all at once, at most INT32_MAX of them.
  void limitEdges(std::int64_t firstLimit, std::function<std::string(std::int64_t &)> onLimit) {
    limit = firstLimit;
    atLimit = std::move(onLimit);
  }

  Failure failure() const { return {fileName + ":" + std::to_string(line), what}; }

private:
  const Syntax &syntax;
  Numbers &numbers;
  Edges &edges;
  const bool plainIds;
  std::string fileName;
  std::int64_t line = 1;
  bool skipFirst = false;
  std::uint64_t textBytes = 0;
  std::string what; // empty until a line is bad
  std::int64_t limit = INT32_MAX;
  std::function<std::string(std::int64_t &)> atLimit;
  // The ids of plain lines read ahead of their numbering, two a line.
  std::array<std::uint64_t, kMostReadAhead> plainBatch{};

  bool fail(std::string why) {
    what = std::move(why);
    return false;
  }

  // Whether reading goes on with `edges` at its limit; if not, what is wrong is set.
  bool goOnPastLimit() {
    if (!atLimit)
      return fail("more than " + std::to_string(INT32_MAX) + " edges");
    std::string why = atLimit(limit);
    return why.empty() || fail(std::move(why));
  }

  // Adds the edge of the line reached, its vertices numbered (-1 past the largest count), and
  // moves to the next line; false, with what is wrong, when it cannot be added.
  bool add(std::int32_t first, std::int32_t second) {
    if (second < 0)
      return fail("more than " + std::to_string(INT32_MAX) + " vertices");
    if (edges.count() == limit && !goOnPastLimit())
      return false;
    edges.pairs.push_back(first);
    edges.pairs.push_back(second);
    ++line;
    return true;
  }

  // Reads into plainBatch the ids of the lines from `at` on that are two ids apart by blanks,
  // the common way, up to the batch's size, moving `at` past them; reads ahead where their
  // numbers lie, and returns how many ids it read: none when the line at `at` is of another
  // form.
  std::size_t readPlainLines(const char *&at, const char *end) {
    std::size_t read = 0;
    while (read < plainBatch.size() && at < end &&
           readPlainEdge(at, end, plainBatch[read], plainBatch[read + 1]))
      read += 2;
    numbers.readAhead(plainBatch.data(), read);
    return read;
  }

  // Reads the line from `at` to its end `eol` in the general way: false for a blank line or a
  // comment, and for a bad line, with `what` set; else its two vertices' numbers, -1 for one
  // past the largest count.
  bool readLine(const char *at, const char *eol, std::int32_t &first, std::int32_t &second) {
    const char *start = pastBlanks(at, eol);
    if (start == eol || *start == '#' || *start == '%')
      return false;
    Fields fields(start, eol, syntax.delimiter);
    std::string_view one, two;
    const char *kind = kNames ? "names" : "ids";
    if (!fields.next(one) || !fields.next(two))
      return fail(std::string("expected two ") + kind + ", found one" + separatorHint(one));
    for (const std::string_view field : {one, two}) {
      if (field.empty())
        return fail(std::string("a field is empty; expected two ") + kind);
    }
    if (!vertexOf(one, first))
      return false;
    second = first < 0 ? -1 : 0;
    return first < 0 || vertexOf(two, second);
  }

  // The number of the vertex `field` names; false, with `what`, when it is not an id.
  bool vertexOf(std::string_view field, std::int32_t &number) {
    if constexpr (kNames) {
      number = numbers.numberOf(field);
      return true;
    } else {
      std::uint64_t id = 0;
      if (!readId(field, id))
        return false;
      number = numbers.numberOf(id);
      return true;
    }
  }

  // Reads `field` as an id; false, with what is wrong and what to do, when it is not one.
  bool readId(std::string_view field, std::uint64_t &id) {
    const char *at = field.data();
    const char *const stop = at + field.size();
    if (isDigit(*at)) {
      const bool fits = readDigits(at, stop, id);
      if (fits && at == stop)
        return true;
      if (!fits && std::all_of(at, stop, isDigit))
        return fail("id " + shown(field) + " is over " + std::to_string(kLargestId));
    } else if (*at == '-' && field.size() > 1 && std::all_of(at + 1, stop, isDigit) &&
               !std::all_of(at + 1, stop, [](char c) { return c == '0'; })) {
      return fail("id " + shown(field) + " is negative");
    }
    std::string hint = separatorHint(field);
    if (hint.empty())
      hint = wordHint(field);
    return fail("'" + shown(field) + "' is not an id" + hint);
  }

  // What to do about a field that holds a common separator, without --delimiter.
  std::string separatorHint(std::string_view field) const {
    if (syntax.delimiter == '\0')
      for (const char separator : {',', ';', '|'})
        if (field.find(separator) != std::string_view::npos)
          return std::string("; fields apart by '") + separator + "'? pass --delimiter " +
                 separator;
    return "";
  }

  // What to do about a word where an id should be: on a file's first line it is likely a
  // header.
  std::string wordHint(std::string_view field) const {
    const char c = field[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '"'))
      return "";
    if (line == 1 && !syntax.header)
      return "; is it a header? pass --header or start it with #";
    return "; names? pass --names";
  }
};

// Whether a graph is freed, cell by cell, before the program ends, for a memory checker that
// is to see every block freed: in a sanitizer's build, and where LABEL_EDGES_FREE is 1.
// Otherwise the end of the process hands back the whole heap far sooner.
[[maybe_unused]] bool freesAtExit() { // label_edges_mpi frees its graphs as it goes
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  const char *setting = std::getenv("LABEL_EDGES_FREE");
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

// Has large blocks go back to the system as soon as they are freed, so that what a piece took
// does not stay resident. tcmalloc keeps them until handBackFreeMemory().
void handLargeBlocksBackWhenFreed() {
#ifndef LABEL_EDGES_TCMALLOC
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// Returns the heap's free pages to the system, from whichever allocator the program links.
void handBackFreeMemory() {
#ifdef LABEL_EDGES_TCMALLOC
  MallocExtension_ReleaseFreeMemory();
#else
  malloc_trim(0);
#endif
}

// The sizes of the largest of `components` components, up to ten, largest first, where
// componentOf(v) is the component of each of `vertices` vertices.
template <class ComponentOf>
std::vector<std::int64_t> largestSizes(std::int32_t components, std::int32_t vertices,
                                       ComponentOf componentOf) {
  std::vector<std::int64_t> sizes(static_cast<std::size_t>(components));
  for (std::int32_t v = 0; v < vertices; ++v)
    ++sizes[static_cast<std::size_t>(componentOf(v))];
  const std::size_t shownSizes = std::min<std::size_t>(10, sizes.size());
  std::partial_sort(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(shownSizes),
                    sizes.end(), std::greater<>());
  sizes.resize(shownSizes);
  return sizes;
}

// A size in bytes as --memory takes it, rounded up to whole MiB: "37M".
std::string mebibytes(std::uint64_t bytes) {
  return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + "M";
}

// Labels the edges read in pieces within a budget of bytes, whatever their number: each piece
// is built into a Graph by the edge-list constructor and labelled by ConnectedComponent, and
// what is kept between pieces is a forest whose trees are the components found so far. A
// piece's edges join the trees' roots: each of its ends stands for the root of its tree, so
// that the piece's graph has a vertex for each tree it touches, and its components join those
// trees. The numbering of vertices, and so of components, is the in-memory run's.
template <class Numbers> class PieceLabelling {
public:
  // Labels what `reader` reads into `read` within `budgetBytes`: the reader looks at the budget
  // through checkpoint(). It must not outlive this object.
  PieceLabelling(std::uint64_t budgetBytes, Numbers &vertexNumbers, Edges &read,
                 EdgeReader<Numbers> &reader)
      : budget(budgetBytes), numbers(vertexNumbers), edges(read) {
    // The table by id may take a quarter of the budget, so that its ids moving to the hashed
    // table fit too; past that, ids are hashed. An id takes 4 bytes there, some 24 hashed.
    numbers.capDense(budget / 16);
    handLargeBlocksBackWhenFreed();
    reader.limitEdges(kLookEvery, [this](std::int64_t &limit) { return checkpoint(limit); });
  }
  PieceLabelling(const PieceLabelling &) = delete;
  PieceLabelling &operator=(const PieceLabelling &) = delete;

  // What is wrong with a budget too small to label anything, the numbers and forest of a few
  // vertices and a piece of kLeastPiece edges, known before any input is read.
  static std::optional<Failure> refusal(std::uint64_t budgetBytes) {
    const std::uint64_t least = kLeastPiece * kBytesAPieceEdge + (1u << 20);
    if (budgetBytes >= least)
      return std::nullopt;
    return Failure{"--memory " + mebibytes(budgetBytes),
                   "too small; give at least " + mebibytes(least)};
  }

  // Looks at the budget with `edges` at `limit`: labels the piece read so far when the next
  // edges would pass the budget, and moves `limit` on. What is wrong when the vertices alone
  // leave no room for a piece; "" otherwise.
  std::string checkpoint(std::int64_t &limit) {
    coverVertices();
    const std::uint64_t kept = keptBytes();
    if (kept + kLeastPiece * kBytesAPieceEdge > budget)
      return tooSmall(kept);
    const auto room = static_cast<std::int64_t>(
        std::min<std::uint64_t>((budget - kept) / kBytesAPieceEdge, INT32_MAX));
    if (edges.count() + kLookEvery > room)
      labelPiece(room);
    if (edges.pairs.capacity() < 2 * static_cast<std::size_t>(room))
      edges.pairs.reserve(2 * static_cast<std::size_t>(room));
    limit = edges.count() + std::min<std::int64_t>(kLookEvery, room - edges.count());
    return "";
  }

  // Labels the last piece and numbers the components: "" or what is wrong.
  std::string finish() {
    std::int64_t limit = 0;
    if (std::string why = checkpoint(limit); !why.empty())
      return why;
    labelPiece(INT32_MAX);
    numberComponents();
    return "";
  }

  // Sees each piece's edges, as vertex numbers, before they are labelled.
  std::function<void(const std::vector<std::int32_t> &pairs)> beforeEachPiece;

  std::int64_t edgeCount() const { return edgesBefore; }
  std::int32_t componentCount() const { return components; }
  // After finish(): the component of vertex v.
  std::int32_t componentOf(std::int32_t v) const {
    return numberOfRoot[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])];
  }
  // The sizes of the largest components, up to ten, largest first.
  std::vector<std::int64_t> largest() const {
    return largestSizes(components, static_cast<std::int32_t>(parent.size()),
                        [this](std::int32_t v) { return componentOf(v); });
  }

private:
  // What a piece's edge may take at most while its graph is built and labelled: its pair (8
  // bytes), the constructor's scratch (8), two cells (64, as glibc gives 32 to each), their
  // copy for the search (9); and for the two trees it may touch, their vertices' heads (8),
  // the constructor's counts (4), the labelling's flags, numbers and stack (13), the copy's
  // firsts and rests (12) and the piece's roots (4), each twice.
  static constexpr std::uint64_t kBytesAPieceEdge = 8 + 8 + 64 + 9 + 2 * (8 + 4 + 13 + 12 + 4);
  // Edges read between two looks at the budget: the vertices they bring are few against the
  // small fixed overhead allowed past it.
  static constexpr std::int64_t kLookEvery = 1 << 12;
  static constexpr std::int64_t kLeastPiece = kLookEvery;
  // How many pairs on the joins read ahead: enough for the cache misses of many to overlap.
  static constexpr std::size_t kPairsAhead = 16;

  const std::uint64_t budget;
  Numbers &numbers;
  Edges &edges;
  // Invariant: parent[v] is v's parent in the kept forest, v itself for a root; every vertex
  // numbered before the last checkpoint has one. Each tree is a component found so far.
  std::vector<std::int32_t> parent;
  // By vertex, -1 but for the roots of the piece being labelled (their vertex in its graph)
  // and, after finish(), for the roots of the forest (their component).
  std::vector<std::int32_t> numberOfRoot;
  std::vector<std::int32_t> pieceRoots; // by vertex of the piece's graph, its root
  std::int64_t edgesBefore = 0;         // edges of the pieces labelled
  std::uint64_t heldByPieces = 0;       // the most the pieces took since the heap was trimmed
  std::int32_t components = 0;

  // Gives every vertex numbered so far its own tree, until an edge joins it to another.
  void coverVertices() {
    for (auto v = static_cast<std::int32_t>(parent.size()); v < numbers.vertices(); ++v) {
      parent.push_back(v);
      numberOfRoot.push_back(-1);
    }
  }

  // What is kept between pieces, and room for the next growth of one of its parts.
  std::uint64_t keptBytes() const {
    const std::uint64_t forest = 4 * std::uint64_t{parent.capacity()}; // and numberOfRoot's
    return numbers.bytes() + 2 * forest + std::max(numbers.growthBytes(), 2 * forest);
  }

  std::string tooSmall(std::uint64_t kept) const {
    return "--memory " + mebibytes(budget) + " is too small for the " +
           std::to_string(numbers.vertices()) + " vertices read so far; give at least " +
           mebibytes(kept + kLeastPiece * kBytesAPieceEdge);
  }

  // The root of v's tree; halves the path to it on the way.
  std::int32_t rootOf(std::int32_t v) {
    auto at = [this](std::int32_t u) -> std::int32_t & {
      return parent[static_cast<std::size_t>(u)];
    };
    while (at(v) != v) {
      at(v) = at(at(v));
      v = at(v);
    }
    return v;
  }

  // Labels the edges read since the last piece over the roots of the trees they touch, and
  // joins the trees each component of the piece touches under one root. `nextRoom` is the
  // largest piece to come, by which the heap is trimmed when the pieces held more.
  void labelPiece(std::int64_t nextRoom) {
    if (edges.count() == 0)
      return;
    const std::uint64_t pieceBytes = kBytesAPieceEdge * std::uint64_t(edges.count());
    std::vector<std::int32_t> &pairs = edges.pairs;
    if (beforeEachPiece)
      beforeEachPiece(pairs);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      readAheadRoots(pairs, i);
      const std::int32_t v = localVertexOf(pairs[i]), w = localVertexOf(pairs[i + 1]);
      if (v == w)
        continue; // within one tree already
      pairs[kept++] = v;
      pairs[kept++] = w;
    }
    {
      Graph piece(static_cast<std::int32_t>(pieceRoots.size()), static_cast<std::int32_t>(kept / 2),
                  pairs.data());
      const ConnectedComponent cc(&piece, false);
      std::vector<std::int32_t> rootOfComponent(static_cast<std::size_t>(cc.getComponentCount()),
                                                -1);
      for (std::size_t local = 0; local < pieceRoots.size(); ++local) {
        std::int32_t &joined = rootOfComponent[static_cast<std::size_t>(
            cc.getComponentId(static_cast<std::int32_t>(local), false))];
        if (joined < 0)
          joined = pieceRoots[local];
        else
          parent[static_cast<std::size_t>(pieceRoots[local])] = joined;
      }
    }
    for (const std::int32_t root : pieceRoots)
      numberOfRoot[static_cast<std::size_t>(root)] = -1;
    pieceRoots.clear();
    edgesBefore += edges.count();
    pairs.clear();
    heldByPieces = std::max(heldByPieces, pieceBytes);
    // The freed cells stay with the allocator; where the pieces to come are smaller, they
    // must not stay resident besides.
    if (heldByPieces > kBytesAPieceEdge * std::uint64_t(nextRoom) + (std::uint64_t{8} << 20)) {
      std::vector<std::int32_t>().swap(pairs);
      std::vector<std::int32_t>().swap(pieceRoots);
      handBackFreeMemory();
      heldByPieces = 0;
    }
  }

  // Before the pair at `i` is joined: reads ahead the parents of the ends of the pair
  // kPairsAhead on, then, those being read by now, the parents and root numbers of their
  // parents half as far on, which are most often the roots. The pairs ahead are unchanged.
  [[gnu::always_inline]] void readAheadRoots(const std::vector<std::int32_t> &pairs,
                                             std::size_t i) const {
    const auto at = [&pairs](std::size_t end) { return static_cast<std::size_t>(pairs[end]); };
    if (const std::size_t far = i + 2 * kPairsAhead; far < pairs.size()) {
      connected_components_detail::prefetchLine(&parent[at(far)]);
      connected_components_detail::prefetchLine(&parent[at(far + 1)]);
    }
    if (const std::size_t near = i + kPairsAhead; near < pairs.size()) {
      for (const std::size_t end : {near, near + 1}) {
        const auto up = static_cast<std::size_t>(parent[at(end)]);
        connected_components_detail::prefetchLine(&parent[up]);
        connected_components_detail::prefetchLine(&numberOfRoot[up]);
      }
    }
  }

  // The vertex of the piece's graph standing for v's tree, made when the piece first meets it.
  std::int32_t localVertexOf(std::int32_t v) {
    const std::int32_t root = rootOf(v);
    std::int32_t &local = numberOfRoot[static_cast<std::size_t>(root)];
    if (local < 0) {
      local = static_cast<std::int32_t>(pieceRoots.size());
      pieceRoots.push_back(root);
    }
    return local;
  }

  // Numbers the trees as the in-memory run numbers components, by their lowest vertex, and
  // points every vertex straight at its root.
  void numberComponents() {
    for (std::size_t v = 0; v < parent.size(); ++v) {
      const std::int32_t root = rootOf(static_cast<std::int32_t>(v));
      parent[v] = root;
      std::int32_t &number = numberOfRoot[static_cast<std::size_t>(root)];
      if (number < 0)
        number = components++;
    }
  }
};

// Writes bytes to a descriptor through a buffer; the first failed write is kept and ends all
// writing.
class Writer {
public:
  explicit Writer(int descriptor) : fd(descriptor), buffer(kBuffer) {}

  void put(std::string_view text) {
    if (text.size() > buffer.size() - used) {
      flush();
      if (text.size() > buffer.size()) {
        writeAll(text.data(), text.size());
        return;
      }
    }
    std::memcpy(buffer.data() + used, text.data(), text.size());
    used += text.size();
  }
  template <class Number, class = std::enable_if_t<std::is_integral_v<Number>>>
  void put(Number number) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    put(std::string_view(digits, std::size_t(end.ptr - digits)));
  }

  // Writes what is buffered; false, with the reason, when any write failed.
  bool flush(std::string *reason = nullptr) {
    writeAll(buffer.data(), used);
    used = 0;
    if (error != 0 && reason != nullptr)
      *reason = systemReason(error);
    return error == 0;
  }

private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 20;
  const int fd;
  std::vector<char> buffer;
  std::size_t used = 0;
  int error = 0;

  void writeAll(const char *data, std::size_t size) {
    for (std::size_t done = 0; done < size && error == 0;) {
      const ssize_t wrote = ::write(fd, data + done, size - done);
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote < 0)
        error = errno;
      else
        done += static_cast<std::size_t>(wrote);
    }
  }
};

// The temporary labels file, while there is one: removed by the handler of a signal that ends
// the process, so that none is left behind.
const char *volatile pendingTemporary = nullptr;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGPIPE, SIGXFSZ};

extern "C" void removeTemporaryAndEnd(int caught) {
  if (const char *path = pendingTemporary)
    ::unlink(path);
  std::signal(caught, SIG_DFL);
  std::raise(caught);
}

// The file a path names once its symbolic links are followed, where the last leads nowhere
// yet too; false, with the reason, past 40 links.
bool followLinks(std::string path, std::string &target, std::string &reason) {
  for (int links = 0; links <= 40; ++links) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      reason = systemReason(errno);
      return false;
    }
    link.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (link.empty() || link[0] != '/')
      link.insert(0, path, 0, slash == std::string::npos ? 0 : slash + 1);
    path = link;
  }
  reason = systemReason(ELOOP);
  return false;
}

// What a path names, for telling whether two paths are one file.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// Where --labels writes: standard output; a device, FIFO or socket, written in place; or a
// regular file, replaced whole by a temporary in its folder renamed over it once the run has
// succeeded, with the mode (and, where it may, the owner) it had.
class LabelsOutput {
public:
  LabelsOutput() = default;
  LabelsOutput(const LabelsOutput &) = delete;
  LabelsOutput &operator=(const LabelsOutput &) = delete;
  ~LabelsOutput() {
    if (!temporary.empty()) {
      forgetTemporary();
      ::unlink(temporary.c_str());
    }
    if (fd > STDOUT_FILENO)
      ::close(fd);
  }

  // Readies OUT before any input is read: false, with where and what, when it is a folder,
  // cannot be written, or is one of the inputs.
  bool open(const std::string &out, const std::vector<std::pair<std::string, FileIdentity>> &inputs,
            Failure &failure) {
    failure.where = out;
    if (out == "-") {
      fd = STDOUT_FILENO;
      return true;
    }
    struct stat info {};
    const bool exists = ::stat(out.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
      return failWith(failure, systemReason(EISDIR));
    if (exists && S_ISREG(info.st_mode))
      for (const auto &[name, identity] : inputs)
        if (identity.device == info.st_dev && identity.inode == info.st_ino)
          return failWith(failure, "is also the input " + name + "; give --labels another file");
    if (exists && !S_ISREG(info.st_mode)) {
      fd = ::open(out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      return fd >= 0 || failWith(failure, systemReason(errno));
    }
    std::string reason;
    if (!followLinks(out, target, reason))
      return failWith(failure, reason);
    if (exists && access(target.c_str(), W_OK) != 0)
      return failWith(failure, systemReason(errno));
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string name = folder + (slash == std::string::npos ? "/" : "") + ".label_edges.XXXXXX";
    blockEndingSignals(true);
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
      temporary = std::move(name);
      rememberTemporary();
    }
    blockEndingSignals(false);
    if (fd < 0)
      return failWith(failure, systemReason(errno));
    if (exists) {
      if (fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Not ours to give: the new file is its maker's, as any new file is.
      }
      fchmod(fd, info.st_mode & 07777);
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      fchmod(fd, 0666 & ~mask);
    }
    return true;
  }

  bool toStandardOutput() const { return fd == STDOUT_FILENO; }
  int descriptor() const { return fd; }

  // Makes what was written OUT: closes it and, for a regular file, renames the temporary over
  // OUT; false, with the reason, when that fails, leaving OUT as it was.
  bool commit(std::string &reason) {
    if (fd == STDOUT_FILENO)
      return true;
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
      reason = systemReason(errno);
      return false;
    }
    if (temporary.empty())
      return true;
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      reason = systemReason(errno);
      return false;
    }
    forgetTemporary();
    temporary.clear();
    return true;
  }

private:
  int fd = -1;
  std::string target;    // the file replaced, its links followed
  std::string temporary; // empty unless there is one

  static bool failWith(Failure &failure, std::string what) {
    failure.what = std::move(what);
    return false;
  }

  // Holds the signals that remove the temporary back while it is made or forgotten, so that
  // none comes between its making and its being known.
  static void blockEndingSignals(bool block) {
    sigset_t set;
    sigemptyset(&set);
    for (const int ending : kEndingSignals)
      sigaddset(&set, ending);
    sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
  }

  void rememberTemporary() {
    pendingTemporary = temporary.c_str();
    for (const int ending : kEndingSignals)
      std::signal(ending, removeTemporaryAndEnd);
  }

  void forgetTemporary() {
    blockEndingSignals(true);
    pendingTemporary = nullptr;
    for (const int ending : kEndingSignals)
      std::signal(ending, SIG_DFL);
    blockEndingSignals(false);
  }
};

struct Options {
  std::vector<std::string> inputs;
  std::optional<std::string> labels;
  std::optional<std::uint64_t> memory; // bytes
  Syntax syntax;
  enum class Action { label, help, version } action = Action::label;

  // An input as messages name it.
  static std::string nameOf(const std::string &input) {
    return input == "-" ? "(standard input)" : input;
  }
};

// A size as --memory takes it, bytes or a whole number of K, M, G or T (1024, 1024^2, ...),
// a B or iB after the letter allowed; nothing when it is not one.
std::optional<std::uint64_t> readSize(const std::string &text) {
  std::uint64_t number = 0;
  const char *const end = text.data() + text.size();
  const auto [unit, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || unit == text.data())
    return std::nullopt;
  std::string suffix(unit, end);
  for (char &c : suffix)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string units = "KMGT";
  unsigned shift = 0;
  if (!suffix.empty() && units.find(suffix[0]) != std::string::npos) {
    shift = 10 * (1 + static_cast<unsigned>(units.find(suffix[0])));
    suffix.erase(0, 1);
    if (suffix == "IB")
      suffix = "B";
  }
  if (!suffix.empty() && suffix != "B")
    return std::nullopt;
  if (number > (UINT64_MAX >> shift))
    return std::nullopt;
  return number << shift;
}

// Reads the command line into `options`; what is wrong with it, or "" when nothing is.
std::string readOptions(int argc, char **argv, Options &options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      if (arg.empty())
        return "FILE is empty";
      if (arg == "-" && std::count(options.inputs.begin(), options.inputs.end(), "-") > 0)
        return "- (standard input) given twice";
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    std::optional<std::string> value; // given as --option=value
    const std::size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg.resize(equals);
    }
    // The option's value, given after '=' or as the next argument; none when empty.
    const auto valueOf = [&]() -> std::optional<std::string> {
      if (!value && i + 1 < argc)
        value = argv[++i];
      if (!value || value->empty())
        return std::nullopt;
      return value;
    };
    if (arg == "--labels") {
      if (options.labels)
        return "--labels given twice";
      options.labels = valueOf();
      if (!options.labels)
        return "--labels needs OUT";
    } else if (arg == "--memory") {
      const std::optional<std::string> size = valueOf();
      if (!size)
        return "--memory needs SIZE";
      options.memory = readSize(*size);
      if (!options.memory)
        return "--memory takes a size such as 512M or 4G, not '" + shown(*size) + "'";
    } else if (arg == "--delimiter") {
      std::optional<std::string> c = valueOf();
      if (!c)
        return "--delimiter needs C";
      if (*c == "\\t")
        *c = "\t";
      if (c->size() != 1 || (*c)[0] == '\n' || (*c)[0] == '\r')
        return "--delimiter takes one byte other than a line end, not '" + shown(*c) + "'";
      options.syntax.delimiter = (*c)[0];
    } else if (value) {
      return arg + " takes no value";
    } else if (arg == "--names") {
      options.syntax.names = true;
    } else if (arg == "--header") {
      options.syntax.header = true;
    } else if (arg == "-h" || arg == "--help") {
      options.action = Options::Action::help;
    } else if (arg == "--version") {
      options.action = Options::Action::version;
    } else {
      return "unknown option " + shown(arg);
    }
  }
  if (options.action == Options::Action::label && options.inputs.empty())
    return "missing FILE";
  return "";
}

// What the inputs are, looked at before any is read: the files among them, for telling OUT
// apart from them, and the bytes of those that are regular files.
struct InputsAtStart {
  std::vector<std::pair<std::string, FileIdentity>> files;
  std::uint64_t regularBytes = 0;

  explicit InputsAtStart(const std::vector<std::string> &inputs) {
    for (const std::string &input : inputs) {
      struct stat info {};
      const int status = input == "-" ? fstat(STDIN_FILENO, &info) : ::stat(input.c_str(), &info);
      if (status != 0)
        continue;
      files.push_back({Options::nameOf(input), {info.st_dev, info.st_ino}});
      if (S_ISREG(info.st_mode))
        regularBytes += static_cast<std::uint64_t>(info.st_size);
    }
  }
};

// Reports `failure` on a line of its own, the progress cleared first; gives the exit status.
int failAfter(Progress &progress, const Failure &failure) {
  progress.clear();
  report(failure);
  return 1;
}

// What a labelling gives: the counts of the summary, and every vertex's component.
struct Results {
  std::int32_t vertices = 0;
  std::int64_t edges = 0;
  std::int32_t components = 0;
  std::vector<std::int64_t> largest;
};

// Writes the labels, in the numbers' order, then the summary, then makes the labels file OUT:
// 0, or 1 with a message. `componentOf` gives a vertex's component.
template <class Numbers, class ComponentOf>
int writeResults(const Options &options, Numbers &numbers, std::optional<LabelsOutput> &labels,
                 Progress &progress, const Results &results, ComponentOf componentOf,
                 std::string &where) {
  const auto fail = [&progress](const Failure &failed) { return failAfter(progress, failed); };
  std::string reason;
  if (labels) {
    where = *options.labels;
    progress.phase("writing the labels");
    Writer writer(labels->descriptor());
    numbers.inLabelOrder([&](auto key, std::int32_t number) {
      writer.put(key);
      writer.put(std::string_view(" "));
      writer.put(componentOf(number));
      writer.put(std::string_view("\n"));
    });
    if (!writer.flush(&reason))
      return fail({labels->toStandardOutput() ? "standard output" : *options.labels, reason});
  }
  progress.clear();
  if (!labels || !labels->toStandardOutput()) {
    std::cout << "vertices " << results.vertices << "\nedges " << results.edges << "\ncomponents "
              << results.components << "\nlargest";
    for (const std::int64_t size : results.largest)
      std::cout << ' ' << size;
    std::cout << std::endl;
    if (!std::cout)
      return fail({"standard output", systemReason(errno)});
  }
  if (labels && !labels->commit(reason))
    return fail({*options.labels, reason});
  return 0;
}

// Labels the inputs, numbered by Numbers, in memory or, with --memory, in pieces; `where`
// names what is being worked on, for a message on running out of memory.
template <class Numbers> int label(const Options &options, std::string &where) {
  if (options.memory) {
    if (const std::optional<Failure> refused = PieceLabelling<Numbers>::refusal(*options.memory)) {
      report(*refused);
      return 1;
    }
  }
  const InputsAtStart atStart(options.inputs);
  std::optional<LabelsOutput> labels;
  Failure failure;
  if (options.labels) {
    labels.emplace();
    if (!labels->open(*options.labels, atStart.files, failure)) {
      report(failure);
      return 1;
    }
  }
  Progress progress(isatty(STDERR_FILENO) == 1);
  const auto fail = [&progress](const Failure &failed) { return failAfter(progress, failed); };

  RandomWords random;
  Numbers numbers(random);
  Edges edges;
  EdgeReader<Numbers> reader(options.syntax, numbers, edges);
  std::optional<PieceLabelling<Numbers>> pieces;
  if (options.memory)
    pieces.emplace(*options.memory, numbers, edges, reader);
  {
    // Every edge takes four bytes of text at least ("0 1\n"): what the files may need is
    // reserved at once, and only the part written to takes memory. Compressed text is larger
    // than its file, and pushed further.
    reader.knowText(atStart.regularBytes);
    if (!pieces && atStart.regularBytes / 4 < std::uint64_t{INT32_MAX})
      edges.pairs.reserve(static_cast<std::size_t>(2 * (atStart.regularBytes / 4 + 1)));
    TextWindow window;
    std::uint64_t bytesBefore = 0, nextProgress = 0;
    std::string reason;
    for (const std::string &path : options.inputs) {
      where = Options::nameOf(path);
      InputFile input;
      if (!input.open(path, reason))
        return fail({where, reason});
      reader.startFile(where);
      const auto lines = [&](const char *begin, const char *end) {
        const std::uint64_t done = bytesBefore + input.bytesRead();
        if (done >= nextProgress) {
          progress.reading(done, atStart.regularBytes);
          nextProgress = done + (std::uint64_t{16} << 20);
        }
        return reader.piece(begin, end);
      };
      if (!window.read(input, lines, reason))
        return fail({where, reason});
      if (!reader.failure().what.empty())
        return fail(reader.failure());
      bytesBefore += input.bytesRead();
    }
  }
  Results results;
  results.vertices = numbers.vertices();
  if (pieces) {
    progress.phase("labelling the last piece");
    if (const std::string why = pieces->finish(); !why.empty())
      return fail({where, why});
    results.edges = pieces->edgeCount();
    results.components = pieces->componentCount();
    results.largest = pieces->largest();
    return writeResults(
        options, numbers, labels, progress, results,
        [&pieces](std::int32_t v) { return pieces->componentOf(v); }, where);
  }
  results.edges = edges.count();
  if (!labels)
    numbers.release();
  progress.phase("building the graph");
  auto graph = std::make_unique<Graph>(results.vertices, std::move(edges.pairs));
  progress.phase("labelling");
  const ConnectedComponent cc(graph.get(), false);
  results.components = cc.getComponentCount();
  results.largest = largestSizes(cc.getComponentCount(), results.vertices,
                                 [&cc](std::int32_t v) { return cc.getComponentId(v, false); });
  // All that is written is had while the graph lives: a block asked for after its cells are
  // freed would have the allocator merge every one of them first.
  const int status = writeResults(
      options, numbers, labels, progress, results,
      [&cc](std::int32_t v) { return cc.getComponentId(v, false); }, where);
  if (status != 0)
    return status;
  if (freesAtExit())
    progress.phase("freeing the graph");
  else
    (void)graph.release(); // the system takes the whole heap back at the end, at once
  return 0;
}

// Writes `text` on standard output: 0, or 1 with a message when it cannot be written.
int writeOut(const std::string &text) {
  std::cout << text << std::flush;
  if (std::cout)
    return 0;
  report({"standard output", systemReason(errno)});
  return 1;
}

} // namespace

#ifndef LABEL_EDGES_NO_MAIN
int main(int argc, char **argv) {
  Options options;
  const std::string wrong = readOptions(argc, argv, options);
  if (!wrong.empty()) {
    std::cerr << "label_edges: " << wrong << "\n" << kUsage << std::endl;
    return 2;
  }
  if (options.action == Options::Action::help)
    return writeOut(std::string(kUsage) + "\n\n" + kHelp);
  if (options.action == Options::Action::version)
    return writeOut("label_edges " LABEL_EDGES_VERSION "\n");
  std::string where = Options::nameOf(options.inputs.front());
  try {
    if (options.syntax.names)
      return label<NameNumbers>(options, where);
    return label<IdNumbers>(options, where);
  } catch (const std::bad_alloc &) {
    report({where, "not enough memory"});
    return 1;
  }
}
#endif
