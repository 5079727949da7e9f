// Reading lines into edges between numbered vertices.
#pragma once

#include "failure.hpp"
#include "fields.hpp"
#include "lines.hpp"
#include "read_ahead.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace label_edges {

// The edges read and not yet labelled, as two vertex numbers an edge, and how many the
// labelling has room for.
struct Edges {
  std::vector<std::int32_t> pairs;
  std::int64_t limit = 0;

  std::int64_t count() const { return static_cast<std::int64_t>(pairs.size() / 2); }
  bool full() const { return count() >= limit; }
};

// Reads lines into edges, numbering their vertices with Numbers (IdNumbers or NameNumbers, or
// what keeps ids or names for others to number, whose kNames says which); stops at the first
// line that is not an edge, saying where and what.
template <class Numbers> class EdgeReader {
public:
  static constexpr bool kNames = Numbers::kNames;
  // Why read() returned.
  enum class Stop { textEnd, edgesFull, badLine };

  EdgeReader(const Syntax &lineSyntax, Numbers &vertexNumbers, Edges &read)
      : syntax(lineSyntax), numbers(vertexNumbers), edges(read),
        twoIdsLines(!kNames && lineSyntax.delimiter == '\0') {}

  // Starts the file `name`, or a part of it not at its start: its lines are numbered from 1,
  // and only a file's start has a header to skip. A file of vertices holds one a line, each a
  // vertex whether or not an edge names it.
  void startFile(std::string name, bool fromItsStart = true, bool ofVertices = false) {
    fileName = std::move(name);
    line = 1;
    skipFirst = syntax.header && fromItsStart;
    fromFileStart = fromItsStart;
    vertexLines = ofVertices;
  }

  // An edge on the first line of a file, which may be a header read as an edge, and the lines
  // of that file, once it is read whole; of names, the names too.
  struct FirstLine {
    std::string file;
    std::int32_t first, second;
    std::int64_t lines = 0;
    std::string firstName, secondName;
  };
  // The file started is read whole.
  void endFile() {
    if (!firstLines.empty() && firstLines.back().file == fileName && firstLines.back().lines == 0)
      firstLines.back().lines = line - 1;
  }
  // The edges of the files' first lines, in the order read.
  const std::vector<FirstLine> &edgesOnFirstLines() const { return firstLines; }

  // The line reached: the bad one, or past the last one read.
  std::int64_t lineReached() const { return line; }
  // The file and line reached, "FILE:LINE".
  std::string place() const { return fileName + ":" + std::to_string(line); }
  const std::string &whatIsWrong() const { return what; }
  Failure failure() const { return {place(), what}; }

  // Reads the whole lines from `at` to `end`, moving `at` on: to the end; to a bad line, of
  // which failure() tells; or to where reading goes on once `edges` has room again.
  Stop read(const char *&at, const char *end) {
    for (;;) {
      if constexpr (!kNames) {
        for (; batchNext < batchEnd; batchNext += 2) {
          if (edges.full())
            return Stop::edgesFull;
          const std::int32_t first = numbers.numberOf(batch[batchNext]);
          const std::int32_t second = first < 0 ? -1 : numbers.numberOf(batch[batchNext + 1]);
          if (const std::optional<Stop> stop = add(first, second))
            return *stop;
        }
      }
      if (at == end)
        return Stop::textEnd;
      // Where the edges are full, they are taken before the next line is read: what is read
      // for a line, and numbered, is then of a line that is added.
      if (edges.full())
        return Stop::edgesFull;
      if (skipFirst) {
        skipFirst = false;
        at = nextLine(lineEnd(at, end), end);
        ++line;
        continue;
      }
      if constexpr (!kNames) {
        if (twoIdsLines && !vertexLines && readTwoIdsLines(at, end))
          continue;
      }
      // A line of any other form.
      std::int32_t first = 0, second = 0;
      const char *eol = lineEnd(at, end);
      if (vertexLines) {
        if (!readVertexLine(at, eol) && !what.empty())
          return Stop::badLine;
        ++line;
      } else if (readLine(at, eol, first, second)) {
        if (const std::optional<Stop> stop = add(first, second))
          return *stop;
      } else if (!what.empty()) {
        return Stop::badLine;
      } else {
        ++line; // a blank line or a comment
      }
      at = nextLine(eol, end);
    }
  }

private:
  const Syntax &syntax;
  Numbers &numbers;
  Edges &edges;
  const bool twoIdsLines;    // whether lines of two ids apart by blanks are read in batches
  bool vertexLines = false;  // whether a line holds one vertex, not an edge
  bool fromFileStart = true; // whether the text read starts a file
  std::vector<FirstLine> firstLines;
  Unquoted unquoted; // quoted fields with doubled quotes, written out
  std::string fileName;
  std::int64_t line = 1;
  bool skipFirst = false;
  std::string what; // empty until a line is bad
  // Of names, those of the last line read in the general way where it is a file's first.
  std::array<std::string, 2> firstNames;
  // The ids of lines of two ids read ahead of their numbering, two a line; those from
  // batchNext up to batchEnd are yet to be added.
  std::array<std::uint64_t, kMostReadAhead> batch{};
  std::size_t batchNext = 0, batchEnd = 0;

  Stop fail(std::string why) {
    what = std::move(why);
    return Stop::badLine;
  }

  // Adds the edge of the line reached, its vertices numbered (-1 past the largest count), and
  // moves to the next line; a bad line where it cannot be added.
  std::optional<Stop> add(std::int32_t first, std::int32_t second) {
    if (second < 0)
      return fail("more than " + std::to_string(INT32_MAX) + " vertices");
    edges.pairs.push_back(first);
    edges.pairs.push_back(second);
    if (line == 1 && fromFileStart && !vertexLines)
      firstLines.push_back({fileName, first, second, 0, firstNames[0], firstNames[1]});
    ++line;
    return std::nullopt;
  }

  // Reads into the batch the ids of the lines from `at` on that are two ids apart by blanks,
  // up to the batch's size, moving `at` past them, and reads ahead where their numbers lie;
  // false when the line at `at` is of another form.
  bool readTwoIdsLines(const char *&at, const char *end) {
    std::size_t read = 0;
    while (read < batch.size() && at < end && readTwoIdsLine(at, end, batch[read], batch[read + 1]))
      read += 2;
    numbers.readAhead(batch.data(), read);
    batchNext = 0;
    batchEnd = read;
    return read > 0;
  }

  // Reads the line from `at` to its end `eol` in the general way: false for a blank line or a
  // comment, and for a bad line, with `what` set; else its two vertices' numbers, -1 for one
  // past the largest count.
  bool readLine(const char *at, const char *eol, std::int32_t &first, std::int32_t &second) {
    const char *start = pastBlanks(at, eol);
    if (start == eol || *start == '#' || *start == '%')
      return false;
    Fields fields(start, eol, syntax.delimiter, unquoted);
    std::string_view one, two;
    const char *kind = kNames ? "names" : "ids";
    if (!fields.next(one) || !fields.next(two)) {
      if (fields.badQuote() != nullptr) {
        fail(fields.badQuote());
        return false;
      }
      fail(std::string("expected two ") + kind + ", found one" + separatorHint(one));
      return false;
    }
    if (one.empty() || two.empty()) {
      fail(std::string("a field is empty; expected two ") + kind);
      return false;
    }
    if constexpr (kNames) {
      if (line == 1 && fromFileStart && !vertexLines)
        firstNames = {std::string(one), std::string(two)};
    }
    if (!vertexOf(one, first))
      return false;
    second = first < 0 ? -1 : 0;
    return first < 0 || vertexOf(two, second);
  }

  // Numbers the vertex of the line from `at` to its end `eol`, further fields ignored: false
  // for a blank line or a comment, and for a bad line, with `what` set.
  bool readVertexLine(const char *at, const char *eol) {
    const char *start = pastBlanks(at, eol);
    if (start == eol || *start == '#' || *start == '%')
      return false;
    Fields fields(start, eol, syntax.delimiter, unquoted);
    std::string_view one;
    if (!fields.next(one) && fields.badQuote() != nullptr) {
      fail(fields.badQuote());
      return false;
    }
    if (one.empty()) {
      fail(std::string("a field is empty; expected ") + (kNames ? "a name" : "an id"));
      return false;
    }
    std::int32_t number = 0;
    if (!vertexOf(one, number))
      return false;
    if (number < 0) {
      fail("more than " + std::to_string(INT32_MAX) + " vertices");
      return false;
    }
    return true;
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
      if (!fits && std::all_of(at, stop, isDigit)) {
        fail("id " + shown(field) + " is over " + std::to_string(kLargestId));
        return false;
      }
    } else if (*at == '-' && field.size() > 1 && std::all_of(at + 1, stop, isDigit) &&
               !std::all_of(at + 1, stop, [](char c) { return c == '0'; })) {
      fail("id " + shown(field) + " is negative");
      return false;
    }
    std::string hint = separatorHint(field);
    if (hint.empty())
      hint = wordHint(field);
    fail("'" + shown(field) + "' is not an id" + hint);
    return false;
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

  // What to do about a word where an id should be, a field with a letter in it: on a file's
  // first line it is likely a header.
  std::string wordHint(std::string_view field) const {
    const auto wordlike = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '"';
    };
    if (std::none_of(field.begin(), field.end(), wordlike))
      return "";
    if (line == 1 && fromFileStart && !syntax.header)
      return "; is it a header? pass --header or start it with #";
    return "; names? pass --names";
  }
};

} // namespace label_edges
