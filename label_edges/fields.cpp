/*
 * Cuts one line into fields without copying, and turns names and paths into text fit for a file or
 * a message. Fields::next() walks a pointer along the line and hands out views into it; with a
 * delimiter it passes a field that opens with a quote to nextQuoted(). Only a quoted field with
 * doubled quotes inside is written out, in strings that the caller owns.
 */
#include "fields.hpp"

#include "lines.hpp"

#include <algorithm>

namespace label_edges {

bool Fields::next(std::string_view &field) {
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
  const char *begin = at;
  while (begin < stop && isTrimmed(*begin))
    ++begin;
  // A double quote chosen as the delimiter parts fields and so cannot open one.
  if (begin < stop && *begin == '"' && separator != '"')
    return nextQuoted(begin, field);
  const char *fieldEnd = std::find(begin, stop, separator);
  // A delimiter found promises another field, even an empty one: "a," gives "a" and then "", while
  // "a" alone gives one field.
  more = fieldEnd != stop;
  at = more ? fieldEnd + 1 : stop;
  while (fieldEnd > begin && isTrimmed(fieldEnd[-1]))
    --fieldEnd;
  field = {begin, std::size_t(fieldEnd - begin)};
  return true;
}

// The blanks trimmed are those that do not part fields: with a tab or a space for the
// delimiter, two in a row hold an empty field.
bool Fields::isTrimmed(char c) const {
  return isBlank(c) && c != separator;
}

// The quoted field whose opening quote is at `begin`.
bool Fields::nextQuoted(const char *begin, std::string_view &field) {
  bool doubled = false;
  const char *close = begin + 1;
  // Steps over both quotes of a doubled pair, so that only a lone quote ends the field.
  for (;; close += 2) {
    close = std::find(close, stop, '"');
    if (close == stop) {
      quoteWrong = "a quoted field does not end on its line";
      return false;
    }
    if (close + 1 == stop || close[1] != '"')
      break;
    doubled = true;
  }
  const char *after = close + 1;
  while (after < stop && isTrimmed(*after))
    ++after;
  if (after < stop && *after != separator) {
    quoteWrong = "a quoted field goes on past its closing quote";
    return false;
  }
  more = after != stop;
  at = more ? after + 1 : stop;
  field = {begin + 1, std::size_t(close - begin - 1)};
  if (doubled) {
    // The strings are used in turn, so unquoting a field leaves the one unquoted before it intact.
    std::string &unquoted = scratch[unquotedFields++ % scratch.size()];
    unquoted.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
      unquoted += field[i];
      if (field[i] == '"')
        ++i; // past the second of two quotes
    }
    field = unquoted;
  }
  return true;
}

std::string_view asWritten(std::string_view name, std::string &scratch) {
  const bool plain =
      name.find_first_of(" \t") == std::string_view::npos && (name.empty() || name.front() != '"');
  if (plain)
    return name;
  scratch = "\"";
  for (const char c : name)
    scratch += c == '"' ? "\"\"" : std::string_view(&c, 1);
  scratch += '"';
  return scratch;
}

std::string shownPath(std::string_view path) {
  std::string text(path);
  for (char &c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return text;
}

std::string shown(std::string_view field) {
  std::string text;
  for (const char c : field) {
    // Tested before a byte is added, so a field of exactly 40 bytes is shown without the dots.
    if (text.size() == 40) {
      text += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7f ? c : '?';
  }
  return text;
}

} // namespace label_edges
