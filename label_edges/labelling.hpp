// The engine both programs label with: inputs read into edges, labelled in pieces, and the
// results written.
#pragma once

#include "command_line.hpp"
#include "edge_reader.hpp"
#include "failure.hpp"
#include "hashing.hpp"
#include "inputs.hpp"
#include "labels_file.hpp"
#include "piece_labelling.hpp"
#include "progress.hpp"
#include "text_window.hpp"

#include <atomic>
#include <cstdint>
#include <iostream>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace label_edges {

// Reads sources of edges, numbering their vertices by Numbers, and labels them in pieces, of a
// size picked for the caches and within a budget where one is given. Pieces takes the edges
// read whenever they are full, as PieceLabelling does (its makeRoom()).
template <class Numbers, class Pieces = PieceLabelling<Numbers>> class Labelling {
public:
  // The inputs hold at least `textBytes` bytes of text; `more` goes to Pieces' constructor.
  template <class... More>
  Labelling(const Syntax &syntax, const std::optional<Budget> &budget, std::uint64_t textBytes,
            More &&...more)
      : numbers(random), reader(syntax, numbers, edges),
        pieces(budget, numbers, edges, std::forward<More>(more)...) {
    numbers.knowText(textBytes);
  }
  Labelling(const Labelling &) = delete;
  Labelling &operator=(const Labelling &) = delete;

  // Reads and labels the edges of `source`, or with `ofVertices` numbers the vertices it holds
  // one a line, telling `progress` how much of the inputs' `totalBytes` is read; returns
  // early, the rest unread, once `stop` is set. Fails at a line
  // that is not an edge, is too long or passes the budget (then failedAtLine()), or where the
  // source cannot be read.
  Outcome read(const Source &source, Progress &progress, std::uint64_t totalBytes,
               const std::atomic<bool> *stop = nullptr, bool ofVertices = false) {
    const std::string name = shownInputName(source.path);
    failedLine = false;
    InputFile input;
    if (Outcome failure = source.whole
                              ? input.open(source.path, name)
                              : input.openRange(source.path, name, source.begin, source.end))
      return failure;
    reader.startFile(name, source.begin == 0, ofVertices);
    Outcome failure;
    const auto lines = [&](const char *begin, const char *end) {
      if (stop != nullptr && stop->load(std::memory_order_relaxed))
        return false;
      const std::uint64_t done = bytesBefore + input.bytesRead();
      // Progress counts the input whose lines are read, those before this chunk.
      if (readBeforeChunk >= nextProgress) {
        progress.reading(readBeforeChunk, totalBytes, edgesRead());
        nextProgress = readBeforeChunk + kProgressEvery;
      }
      failure = readLines(begin, end, Chunk{readBeforeChunk, done, totalBytes});
      readBeforeChunk = done;
      return !failure;
    };
    if (Outcome unread = window.read(input, lines, source.begin == 0)) {
      if (window.stoppedAtALongLine()) {
        unread->where = reader.place();
        failedLine = true;
      }
      return unread;
    }
    if (!failure)
      reader.endFile();
    // A bad line in compressed text may be damaged data, which the archive's check then shows.
    if (failure && !reader.whatIsWrong().empty())
      if (Outcome damage = input.damageAhead())
        return damage;
    bytesBefore += input.bytesRead();
    return failure;
  }
  bool failedAtLine() const { return failedLine; }
  std::int64_t edgesRead() const { return pieces.edgeCount() + edges.count(); }
  // The line reached in the last source read: the one it failed at, or past the last one.
  std::int64_t lineReached() const { return reader.lineReached(); }

  // Gives the vertices numbered since the last piece their own trees, which roomFor() counts.
  void coverVertices() { pieces.coverVertices(); }
  // Joins the components of `a` and `b`, which have trees, known to be one elsewhere
  // (PieceLabelling's joinTrees()).
  void joinTrees(std::int32_t a, std::int32_t b) { pieces.joinTrees(a, b); }
  // Fails, with no place, where `bytes` more held besides the labelling would pass the budget.
  Outcome roomFor(std::uint64_t bytes) const { return pieces.roomFor(bytes); }

  // Labels what is left once every source is read; fails, named `where`, past the budget.
  Outcome finish(const std::string &where) { return placed(pieces.finish(), where); }
  // The same, leaving the components unnumbered, for the forest to be sent elsewhere
  // (PieceLabelling's finishForest()).
  Outcome finishForest(const std::string &where) { return placed(pieces.finishForest(), where); }
  // After finishForest(): PieceLabelling's rootsOf().
  void rootsOf(std::int32_t first, std::int32_t count, std::int32_t *roots) {
    pieces.rootsOf(first, count, roots);
  }
  // Once every source is read, before other edges are added (PieceLabelling's endReading());
  // fails, named `where`, past the budget.
  Outcome endReading(const std::string &where) { return placed(pieces.endReading(), where); }
  Numbers &vertexNumbers() { return numbers; }
  // Frees all but the numbers, once the labelling is taken elsewhere.
  void keepOnlyTheNumbers() { pieces.release(); }
  const EdgeReader<Numbers> &edgeReader() const { return reader; }
  // After finish(): the labelling.
  const Pieces &components() const { return pieces; }

private:
  // `failure`, if any, named `where`.
  static Outcome placed(Outcome failure, const std::string &where) {
    if (failure)
      failure->where = where;
    return failure;
  }

  static constexpr std::uint64_t kProgressEvery = std::uint64_t{16} << 20;

  RandomWords random;
  Numbers numbers;
  Edges edges;
  EdgeReader<Numbers> reader;
  Pieces pieces;
  TextWindow window;
  std::uint64_t textRead = 0, bytesBefore = 0, nextProgress = 0, readBeforeChunk = 0;
  bool failedLine = false;

  // Where a text handed on was read from among the inputs' `total` bytes: from byte `start`
  // to `end`, compressed or not.
  struct Chunk {
    std::uint64_t start, end, total;
  };

  // Reads the whole lines from `at` to `end`, read as `chunk`, labelling a piece whenever the
  // edges are full.
  Outcome readLines(const char *at, const char *end, const Chunk &chunk) {
    const char *const begin = at;
    textRead += std::uint64_t(end - at);
    numbers.knowText(textRead);
    for (;;) {
      // The input read so far: the chunk's bytes in the share its text read so far has of it.
      __extension__ using Wide = unsigned __int128;
      pieces.knowInputRead(chunk.start + static_cast<std::uint64_t>(Wide{chunk.end - chunk.start} *
                                                                    std::uint64_t(at - begin) /
                                                                    std::uint64_t(end - begin)),
                           chunk.total);
      switch (reader.read(at, end)) {
      case EdgeReader<Numbers>::Stop::textEnd:
        return std::nullopt;
      case EdgeReader<Numbers>::Stop::badLine:
        failedLine = true;
        return reader.failure();
      case EdgeReader<Numbers>::Stop::edgesFull:
        if (Outcome failure = pieces.makeRoom()) {
          failedLine = true;
          failure->where = reader.place();
          return failure;
        }
      }
    }
  }
};

// What a labelling gives: the counts of the summary.
struct Results {
  std::int32_t vertices = 0;
  std::int64_t edges = 0;
  std::int32_t components = 0;
  std::vector<std::int64_t> largest;
};

// Writes the summary on standard output.
Outcome writeSummary(const Results &results);

// The files a run writes besides the summary, each where it was asked for.
struct Outputs {
  std::optional<LabelsOutput> labels, components;

  // Whether the summary's place, standard output, is taken by one of them.
  bool takeStandardOutput() const {
    return (labels && labels->toStandardOutput()) || (components && components->toStandardOutput());
  }
};

// The checks made before any input is read: a budget too small to label anything, and, where
// `outputs` is given, an OUT that cannot be made, which `outputs` then writes.
Outcome checkAtStart(const Options &options, Outputs *outputs);

// Writes a vertex's key: an id, or a name as it reads back (asWritten).
inline void putKey(Writer &writer, std::uint64_t id, std::string &) {
  writer.put(id);
}
inline void putKey(Writer &writer, std::string_view name, std::string &scratch) {
  writer.put(asWritten(name, scratch));
}

// Writes every vertex's component in `components` to `labels`, in the order of the vertices'
// keys.
template <class Numbers>
Outcome writeLabels(Numbers &numbers, LabelsOutput &labels,
                    const PieceLabelling<Numbers> &components) {
  Writer writer(labels.descriptor());
  std::string scratch;
  numbers.inKeyOrder(
      [&](auto key, std::int32_t number) {
        putKey(writer, key, scratch);
        writer.put(std::string_view(" "));
        writer.put(components.componentOf(number));
        writer.put(std::string_view("\n"));
      },
      [&components](std::int32_t number) { components.readAheadLinkOf(number); });
  return labels.finishWriting(writer);
}

// What keeps a key that Numbers' eachVertex() visits, once the visit is over: an id, or the
// name's KeptName, a view where names stay put, a copy where the next visit may replace it.
template <class Numbers, bool = EdgeReader<Numbers>::kNames> struct KeptKeyOf {
  using type = std::uint64_t;
};
template <class Numbers> struct KeptKeyOf<Numbers, true> {
  using type = typename Numbers::KeptName;
};

// Writes every component of `count` to `out`, "<component> <size> <first vertex>", largest
// first and, among those of one size, by number; its first vertex is the first met.
template <class Numbers>
Outcome writeComponents(const Numbers &numbers, std::int32_t count, LabelsOutput &out,
                        const PieceLabelling<Numbers> &components) {
  const auto componentOf = [&components](std::int32_t v) { return components.componentOf(v); };
  using Key = std::conditional_t<EdgeReader<Numbers>::kNames, std::string_view, std::uint64_t>;
  using KeptKey = typename KeptKeyOf<Numbers>::type;
  const auto componentCount = static_cast<std::size_t>(count);
  std::vector<std::int64_t> sizes(componentCount);
  std::vector<std::int32_t> first(componentCount, -1);
  for (std::int32_t v = 0; v < numbers.vertices(); ++v) {
    const auto c = static_cast<std::size_t>(componentOf(v));
    if (sizes[c]++ == 0)
      first[c] = v;
  }
  std::vector<KeptKey> firstKey(componentCount);
  numbers.eachVertex(
      [&](Key key, std::int32_t number) {
        const auto c = static_cast<std::size_t>(componentOf(number));
        if (first[c] == number)
          firstKey[c] = KeptKey(key);
      },
      [&components](std::int32_t number) { components.readAheadLinkOf(number); });
  std::vector<std::int32_t> order(componentCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&sizes](std::int32_t a, std::int32_t b) {
    return sizes[static_cast<std::size_t>(a)] > sizes[static_cast<std::size_t>(b)];
  });
  Writer writer(out.descriptor());
  std::string scratch;
  for (const std::int32_t c : order) {
    writer.put(c);
    writer.put(std::string_view(" "));
    writer.put(sizes[static_cast<std::size_t>(c)]);
    writer.put(std::string_view(" "));
    putKey(writer, firstKey[static_cast<std::size_t>(c)], scratch);
    writer.put(std::string_view("\n"));
  }
  return out.finishWriting(writer);
}

// Writes the labels and the components where they were asked for, then the summary unless
// one of them went to standard output, then makes each OUT its file; fails leaving every OUT
// as it was, and where one cannot be written whole, before the summary.
template <class Numbers>
Outcome writeResults(Numbers &numbers, Outputs &outputs, Progress &progress, const Results &results,
                     const PieceLabelling<Numbers> &components) {
  progress.phase("writing the results", results.vertices, "vertices");
  for (std::optional<LabelsOutput> *out : {&outputs.components, &outputs.labels}) {
    if (!*out)
      continue;
    try {
      if (Outcome failure = out == &outputs.labels
                                ? writeLabels(numbers, **out, components)
                                : writeComponents(numbers, results.components, **out, components))
        return failure;
    } catch (const std::bad_alloc &) {
      return outOfMemory((*out)->name());
    }
  }
  progress.clear();
  if (!outputs.takeStandardOutput())
    if (Outcome failure = writeSummary(results))
      return failure;
  for (std::optional<LabelsOutput> *out : {&outputs.labels, &outputs.components})
    if (*out)
      if (Outcome failure = (*out)->commit())
        return failure;
  return std::nullopt;
}

// Says, on standard error, of each file of some lines whose first line's names are in no
// other edge, as a header's are, that --header skips it; a file of a few lines may well hold
// a pair apart. `firstLines` are the edges of the files' first lines, in the order read, of
// a labelling of `components` components, componentOf(v) that of each of `vertices` vertices.
template <class FirstLine, class ComponentOf>
void hintAtHeaders(const std::vector<FirstLine> &firstLines, std::int32_t components,
                   std::int32_t vertices, ComponentOf componentOf) {
  constexpr std::int64_t kSomeLines = 16;
  const auto hasSomeLines = [](const FirstLine &line) { return line.lines >= kSomeLines; };
  if (std::none_of(firstLines.begin(), firstLines.end(), hasSomeLines))
    return;
  const std::vector<std::int64_t> sizes = componentSizes(components, vertices, componentOf);
  for (const FirstLine &line : firstLines) {
    const std::int64_t alone = line.first == line.second ? 1 : 2;
    if (hasSomeLines(line) && sizes[static_cast<std::size_t>(componentOf(line.first))] == alone)
      report({line.file + ":1", "its names are in no other edge; is it a header? pass --header"});
  }
}

// Once `components`, a labelling of the vertices `numbers` numbers, is finished: writes its
// results, of `edges` edges (writeResults()), then hints at the headers `firstLines` may be, as
// many as the hint is asked for.
template <class Numbers, class FirstLine>
Outcome writeLabelling(Numbers &numbers, const PieceLabelling<Numbers> &components,
                       std::int64_t edges, Outputs &outputs, Progress &progress,
                       const std::vector<FirstLine> &firstLines) {
  Results results;
  results.vertices = numbers.vertices();
  results.edges = edges;
  results.components = components.componentCount();
  results.largest = components.largest();
  if (Outcome failure = writeResults(numbers, outputs, progress, results, components))
    return failure;
  hintAtHeaders(firstLines, results.components, results.vertices,
                [&components](std::int32_t v) { return components.componentOf(v); });
  return std::nullopt;
}

} // namespace label_edges
