// Scanning a text's lines: "\n", "\r\n" and a lone "\r" end a line; fields are apart by blanks
// (spaces and tabs) unless a delimiter is given. The common line, two ids apart by blanks, is
// read by a path of its own.
#pragma once

#include <cstdint>

namespace label_edges {

// The largest id: 2^63 - 1.
constexpr std::uint64_t kLargestId = INT64_MAX;

inline bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first character from `at` on that is not a blank, or `stop`.
inline const char *pastBlanks(const char *at, const char *stop) {
  while (at < stop && isBlank(*at))
    ++at;
  return at;
}

// Where the line from `at` ends: at its '\n' or '\r', or at `end`.
inline const char *lineEnd(const char *at, const char *end) {
  while (at < end && *at != '\n' && *at != '\r')
    ++at;
  return at;
}

// The start of the line after the line end at `eol` (or `end`); "\r\n" is one line end.
inline const char *nextLine(const char *eol, const char *end) {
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
inline bool readTwoIdsLine(const char *&at, const char *end, std::uint64_t &v, std::uint64_t &w) {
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

} // namespace label_edges
