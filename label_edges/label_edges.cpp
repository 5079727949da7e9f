// label_edges: labels the connected components of a graph given as a text edge list, with the
// classes of main.cpp, and prints a summary of four lines; --labels OUT also writes every
// vertex's component to OUT.
//
//   label_edges [--labels OUT] FILE        (FILE "-" reads standard input)
//
// One edge a line: two ids, whole numbers from 0 to 2^63-1, apart by spaces or tabs; further
// fields are ignored. Blank lines and lines starting with '#' or '%' are skipped, and "\r\n"
// ends a line as "\n" does. The vertices are the ids that occur, numbered in the order they
// first appear; self-loops and repeated edges are kept.
#include "main.cpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: label_edges [--labels OUT] FILE  (FILE - reads standard input)";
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
// come; clears what it wrote when it goes.
class Progress {
public:
  explicit Progress(bool show) : shown(show) {}
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress() { clear(); }

  void reading(std::size_t done, std::size_t total) {
    if (shown)
      std::cerr << "\r\033[Klabel_edges: reading, " << (done >> 20) << " of " << (total >> 20)
                << " MiB" << std::flush;
  }
  void phase(const char *what) {
    if (shown)
      std::cerr << "\r\033[Klabel_edges: " << what << std::flush;
  }
  // Clears the line, for a message of its own.
  void clear() {
    if (shown)
      std::cerr << "\r\033[K" << std::flush;
  }

private:
  const bool shown;
};

// Input this large shows progress, where standard error is a terminal.
constexpr std::size_t kLargeInput = std::size_t{64} << 20;

// The input's bytes: mapped where it is a regular file, read whole otherwise (a pipe, a
// terminal). Released as soon as the edges are numbered.
class Input {
public:
  Input() = default;
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;
  ~Input() { release(); }

  // Opens `path`, or standard input for "-"; false, with the reason, when it cannot be read.
  bool open(const std::string &path, std::string &reason) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      reason = systemReason(errno);
      return false;
    }
    const bool ok = load(fd, reason);
    if (fd != STDIN_FILENO)
      ::close(fd);
    return ok;
  }

  std::string_view text() const {
    if (mapping != nullptr)
      return {static_cast<const char *>(mapping), mappedBytes};
    return {buffer.data(), buffer.size()};
  }

  void release() {
    if (mapping != nullptr)
      munmap(mapping, mappedBytes);
    mapping = nullptr;
    std::vector<char>().swap(buffer);
  }

private:
  void *mapping = nullptr;
  std::size_t mappedBytes = 0;
  std::vector<char> buffer;

  bool load(int fd, std::string &reason) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
      reason = systemReason(errno);
      return false;
    }
    if (S_ISDIR(info.st_mode)) {
      reason = systemReason(EISDIR);
      return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
      mappedBytes = static_cast<std::size_t>(info.st_size);
      mapping = mmap(nullptr, mappedBytes, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapping != MAP_FAILED) {
        madvise(mapping, mappedBytes, MADV_SEQUENTIAL);
        return true;
      }
      mapping = nullptr;
    }
    // Not a file that maps: read it to its end.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (;;) {
      const std::size_t had = buffer.size();
      buffer.resize(had + kChunk);
      const ssize_t got = ::read(fd, buffer.data() + had, kChunk);
      if (got < 0 && errno == EINTR) {
        buffer.resize(had);
        continue;
      }
      if (got < 0) {
        reason = systemReason(errno);
        return false;
      }
      buffer.resize(had + static_cast<std::size_t>(got));
      if (got == 0)
        return true;
    }
  }
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// The first character from `at` on that is not a blank, or `stop`.
const char *pastBlanks(const char *at, const char *stop) {
  while (at < stop && isBlank(*at))
    ++at;
  return at;
}

// The field starting at `at`, up to the next blank, shown safely and not too long.
std::string fieldAt(const char *at, const char *stop) {
  std::string shown;
  for (; at < stop && !isBlank(*at); ++at) {
    if (shown.size() == 40) {
      shown += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(*at);
    shown += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
  }
  return shown;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads the digits at `at` into `id`, moving `at` past them; false when they make more than
// the largest id.
bool readDigits(const char *&at, const char *end, std::uint64_t &id) {
  std::uint64_t value = 0;
  for (; at < end && isDigit(*at); ++at) {
    const auto digit = static_cast<std::uint64_t>(*at - '0');
    if (value > (kLargestId - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  id = value;
  return true;
}

// Reads the id at `at`, moving `at` past it; false, with what is wrong, when there is none.
bool readId(const char *&at, const char *stop, std::uint64_t &id, std::string &what) {
  if (at == stop) {
    what = "expected two ids, found one";
    return false;
  }
  const char *end = at;
  const bool digits = isDigit(*at);
  const bool fits = digits && readDigits(end, stop, id);
  if (fits && (end == stop || isBlank(*end))) {
    at = end;
    return true;
  }
  const std::string field = fieldAt(at, stop);
  if (digits && !fits)
    what = "id " + field + " is over " + std::to_string(kLargestId);
  else if (*at == '-' && at + 1 < stop && isDigit(at[1]))
    what = "id " + field + " is negative";
  else
    what = "'" + field + "' is not an id";
  return false;
}

// Vertex numbers, in order of first appearance, for ids of any size: open addressing over
// a power-of-two table at most half full.
class IdTable {
public:
  // The number of `id`, given the next one when it is new; -1 when it is new and `next` is
  // already past the largest vertex count.
  std::int32_t numberOf(std::uint64_t id, std::int32_t &next) {
    if (2 * (count + 1) > keys.size())
      grow();
    std::size_t slot = slotOf(id);
    for (; keys[slot] != kNone; slot = (slot + 1) & (keys.size() - 1))
      if (keys[slot] == id)
        return numbers[slot];
    if (next == INT32_MAX)
      return -1;
    keys[slot] = id;
    numbers[slot] = next;
    ++count;
    return next++;
  }

  // Every (id, number), in increasing id order; the table is emptied.
  std::vector<std::pair<std::uint64_t, std::int32_t>> takeSorted() {
    std::vector<std::pair<std::uint64_t, std::int32_t>> all;
    all.reserve(count);
    for (std::size_t slot = 0; slot < keys.size(); ++slot)
      if (keys[slot] != kNone)
        all.emplace_back(keys[slot], numbers[slot]);
    std::vector<std::uint64_t>().swap(keys);
    std::vector<std::int32_t>().swap(numbers);
    std::sort(all.begin(), all.end());
    return all;
  }

private:
  // No id is over 2^63-1, so this one marks a free slot.
  static constexpr std::uint64_t kNone = UINT64_MAX;
  std::vector<std::uint64_t> keys;
  std::vector<std::int32_t> numbers;
  std::size_t count = 0;

  std::size_t slotOf(std::uint64_t id) const {
    // Fibonacci hashing spreads ids that differ only in their high bits, or that run in order.
    return static_cast<std::size_t>((id * 0x9E3779B97F4A7C15u) >> 20) & (keys.size() - 1);
  }

  void grow() {
    std::vector<std::uint64_t> oldKeys(std::max<std::size_t>(1024, 2 * keys.size()), kNone);
    std::vector<std::int32_t> oldNumbers(oldKeys.size());
    oldKeys.swap(keys);
    oldNumbers.swap(numbers);
    for (std::size_t i = 0; i < oldKeys.size(); ++i) {
      if (oldKeys[i] == kNone)
        continue;
      std::size_t slot = slotOf(oldKeys[i]);
      while (keys[slot] != kNone)
        slot = (slot + 1) & (keys.size() - 1);
      keys[slot] = oldKeys[i];
      numbers[slot] = oldNumbers[i];
    }
  }
};

// Numbers ids in the order they first appear: through a table indexed by id while every id
// lies below a bound the input's size sets (4 bytes an entry, at most 2 a byte of input), and
// through an IdTable from the first id that does not on.
class VertexNumbers {
public:
  explicit VertexNumbers(std::size_t inputBytes) : denseBound(inputBytes / 2 + (1u << 16)) {}

  // The number of `id`, the next one when it is new; -1 when it is new and there are
  // INT32_MAX vertices already.
  std::int32_t numberOf(std::uint64_t id) {
    if (!sparse) {
      if (id >= byId.size() && !coverDensely(id))
        goSparse();
      else
        return numberIn(byId[static_cast<std::size_t>(id)]);
    }
    return table.numberOf(id, count);
  }

  std::int32_t vertices() const { return count; }

  // Calls line(id, number) for every id, in increasing id order, until it returns false;
  // returns whether it never did.
  template <class Line> bool inIdOrder(Line line) {
    if (!sparse) {
      for (std::size_t id = 0; id < byId.size(); ++id)
        if (byId[id] >= 0 && !line(std::uint64_t{id}, byId[id]))
          return false;
      return true;
    }
    for (const auto &[id, number] : table.takeSorted())
      if (!line(id, number))
        return false;
    return true;
  }

  // Frees the numbers, which only the labels file needs.
  void release() {
    std::vector<std::int32_t>().swap(byId);
    table = IdTable();
  }

private:
  const std::uint64_t denseBound;
  bool sparse = false;
  std::vector<std::int32_t> byId; // -1 for an id not seen yet
  IdTable table;
  std::int32_t count = 0;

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

  void goSparse() {
    for (std::size_t id = 0; id < byId.size(); ++id) {
      std::int32_t number = byId[id];
      if (number >= 0)
        table.numberOf(std::uint64_t{id}, number);
    }
    std::vector<std::int32_t>().swap(byId);
    sparse = true;
  }
};

// The edges of a text, as two vertex numbers an edge; on a bad line, where and what.
struct Edges {
  std::vector<std::int32_t> pairs;
  std::int64_t badLine = 0;
  std::string what;
};

// Reads the line at `at` the common way, two ids and its end, moving `at` to the next line;
// false, with `at` unmoved, for any other line.
bool readPlainEdge(const char *&at, const char *end, std::uint64_t &v, std::uint64_t &w) {
  const char *c = pastBlanks(at, end);
  if (c == end || !isDigit(*c) || !readDigits(c, end, v) || c == end || !isBlank(*c))
    return false;
  c = pastBlanks(c, end);
  if (c == end || !isDigit(*c) || !readDigits(c, end, w))
    return false;
  if (c == end || *c == '\n') {
    at = c == end ? end : c + 1;
  } else if (*c == '\r' && (c + 1 == end || c[1] == '\n')) {
    at = c + 1 == end ? end : c + 2;
  } else if (isBlank(*c)) {
    const void *eol = std::memchr(c, '\n', std::size_t(end - c));
    at = eol == nullptr ? end : static_cast<const char *>(eol) + 1;
  } else {
    return false;
  }
  return true;
}

// Reads any other line at `at`: blank, a comment, an edge in an unusual form, or a bad line
// (false, with what is wrong). Moves `at` to the next line.
bool readOtherLine(const char *&at, const char *end, bool &isEdge, std::uint64_t &v,
                   std::uint64_t &w, std::string &what) {
  const char *eol = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)));
  if (eol == nullptr)
    eol = end;
  const char *stop = eol > at && eol[-1] == '\r' ? eol - 1 : eol;
  const char *c = pastBlanks(at, stop);
  at = eol == end ? end : eol + 1;
  isEdge = c < stop && *c != '#' && *c != '%';
  if (!isEdge)
    return true;
  if (!readId(c, stop, v, what))
    return false;
  c = pastBlanks(c, stop);
  return readId(c, stop, w, what);
}

// Parses every line of `text`, numbering its ids; stops at the first bad line.
void parseEdges(std::string_view text, VertexNumbers &numbers, Edges &edges, Progress &progress) {
  const char *at = text.data();
  const char *const end = at + text.size();
  // Every edge takes four bytes at least ("0 1\n"): what may be needed is reserved at once,
  // and only the part written to takes memory.
  edges.pairs.reserve(2 * (text.size() / 4 + 1));
  constexpr std::size_t kProgressEvery = std::size_t{16} << 20;
  const char *nextProgress = at + kProgressEvery;
  for (std::int64_t line = 1; at < end; ++line) {
    std::uint64_t v = 0, w = 0;
    bool isEdge = true;
    if (!readPlainEdge(at, end, v, w) && !readOtherLine(at, end, isEdge, v, w, edges.what)) {
      edges.badLine = line;
      return;
    }
    if (isEdge) {
      if (edges.pairs.size() / 2 == std::size_t{INT32_MAX}) {
        edges.what = "more than " + std::to_string(INT32_MAX) + " edges";
        edges.badLine = line;
        return;
      }
      const std::int32_t first = numbers.numberOf(v);
      const std::int32_t second = first < 0 ? -1 : numbers.numberOf(w);
      if (second < 0) {
        edges.what = "more than " + std::to_string(INT32_MAX) + " vertices";
        edges.badLine = line;
        return;
      }
      edges.pairs.push_back(first);
      edges.pairs.push_back(second);
    }
    if (at >= nextProgress) {
      progress.reading(std::size_t(at - text.data()), text.size());
      nextProgress += kProgressEvery;
    }
  }
}

// Writes "<id> <component>" for every vertex, in increasing id order, into `fd`.
bool writeLabels(int fd, VertexNumbers &numbers, const ConnectedComponent &cc) {
  std::vector<char> buffer(std::size_t{1} << 20);
  std::size_t used = 0;
  const auto flush = [&] {
    for (std::size_t done = 0; done < used;) {
      const ssize_t wrote = ::write(fd, buffer.data() + done, used - done);
      if (wrote < 0 && errno == EINTR)
        continue;
      if (wrote < 0)
        return false;
      done += static_cast<std::size_t>(wrote);
    }
    used = 0;
    return true;
  };
  const auto line = [&](std::uint64_t id, std::int32_t number) {
    if (buffer.size() - used < 40 && !flush())
      return false;
    char *at = buffer.data() + used;
    char *const end = buffer.data() + buffer.size();
    at = std::to_chars(at, end, id).ptr;
    *at++ = ' ';
    at = std::to_chars(at, end, cc.getComponentId(number, false)).ptr;
    *at++ = '\n';
    used = std::size_t(at - buffer.data());
    return true;
  };
  return numbers.inIdOrder(line) && flush();
}

// Where --labels goes: a file beside OUT, made at the start so that a path that cannot be
// written fails before the work, and renamed to OUT once it is whole.
class LabelsFile {
public:
  explicit LabelsFile(std::string out) : path(std::move(out)), temporary(path + ".XXXXXX") {}
  LabelsFile(const LabelsFile &) = delete;
  LabelsFile &operator=(const LabelsFile &) = delete;
  ~LabelsFile() {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
    }
  }

  bool create(std::string &reason) {
    fd = mkstemp(temporary.data());
    if (fd < 0) {
      reason = systemReason(errno);
      return false;
    }
    // As an ordinary new file would be: what the umask allows, not mkstemp's owner only.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return true;
  }

  bool commit(VertexNumbers &numbers, const ConnectedComponent &cc, std::string &reason) {
    const bool written = writeLabels(fd, numbers, cc);
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    fd = -1;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
      reason = systemReason(!written ? writeError : !closed ? closeError : errno);
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }

  const std::string path;

private:
  std::string temporary;
  int fd = -1;
};

struct Options {
  std::string input;
  std::string labels; // empty without --labels
  bool help = false;

  // The input as messages name it.
  std::string inputName() const { return input == "-" ? "(standard input)" : input; }
};

// Reads the command line; false when it is not one label_edges takes.
bool readOptions(int argc, char **argv, Options &options) {
  bool inputGiven = false, optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && (arg == "-h" || arg == "--help")) {
      options.help = true;
    } else if (!optionsEnd && arg == "--labels") {
      if (i + 1 == argc || !options.labels.empty() || argv[i + 1][0] == '\0')
        return false;
      options.labels = argv[++i];
    } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
      return false;
    } else {
      if (inputGiven || arg.empty())
        return false;
      options.input = arg;
      inputGiven = true;
    }
  }
  return inputGiven || options.help;
}

// The sizes of the largest components, up to ten, largest first.
std::vector<std::int64_t> largestSizes(const ConnectedComponent &cc, std::int32_t vertices) {
  std::vector<std::int64_t> sizes(static_cast<std::size_t>(cc.getComponentCount()));
  for (std::int32_t v = 0; v < vertices; ++v)
    ++sizes[static_cast<std::size_t>(cc.getComponentId(v, false))];
  const std::size_t shown = std::min<std::size_t>(10, sizes.size());
  std::partial_sort(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(shown), sizes.end(),
                    std::greater<>());
  sizes.resize(shown);
  return sizes;
}

int run(const Options &options) {
  const std::string name = options.inputName();
  std::optional<LabelsFile> labelsFile;
  std::string reason;
  if (!options.labels.empty()) {
    labelsFile.emplace(options.labels);
    if (!labelsFile->create(reason)) {
      report({options.labels, reason});
      return 1;
    }
  }
  Input input;
  if (!input.open(options.input, reason)) {
    report({name, reason});
    return 1;
  }
  Progress progress(isatty(STDERR_FILENO) && input.text().size() >= kLargeInput);
  const auto fail = [&progress](const Failure &failure) {
    progress.clear();
    report(failure);
    return 1;
  };

  VertexNumbers numbers(input.text().size());
  Edges edges;
  parseEdges(input.text(), numbers, edges, progress);
  if (edges.badLine > 0)
    return fail({name + ":" + std::to_string(edges.badLine), edges.what});
  const auto edgeCount = static_cast<std::int32_t>(edges.pairs.size() / 2);
  const std::int32_t vertices = numbers.vertices();
  input.release();
  if (!labelsFile)
    numbers.release();

  progress.phase("building the graph");
  Graph graph(vertices, edgeCount, edges.pairs.data());
  std::vector<std::int32_t>().swap(edges.pairs);
  progress.phase("labelling");
  const ConnectedComponent cc(&graph, false);
  // All that is written is had while the graph lives: a block asked for after its cells are
  // freed would have the allocator merge every one of them first.
  if (labelsFile) {
    progress.phase("writing the labels");
    if (!labelsFile->commit(numbers, cc, reason))
      return fail({labelsFile->path, reason});
  }
  const std::vector<std::int64_t> largest = largestSizes(cc, vertices);
  progress.clear();
  std::cout << "vertices " << vertices << "\nedges " << edgeCount << "\ncomponents "
            << cc.getComponentCount() << "\nlargest";
  for (const std::int64_t size : largest)
    std::cout << ' ' << size;
  std::cout << std::endl;
  if (!std::cout)
    return fail({"standard output", systemReason(errno)});
  progress.phase("freeing the graph");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  Options options;
  if (!readOptions(argc, argv, options)) {
    std::cerr << kUsage << std::endl;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage << std::endl;
    return 0;
  }
  try {
    return run(options);
  } catch (const std::bad_alloc &) {
    report({options.inputName(), "not enough memory"});
    return 1;
  }
}
