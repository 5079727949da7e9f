// The fields of a line, and how a message shows one.
#pragma once

#include <string>
#include <string_view>

namespace label_edges {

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
  bool next(std::string_view &field);

private:
  const char *at;
  const char *const stop;
  const char separator;
  bool more = true;
};

// A field as a message shows it: printable bytes only, and at most 40 of them.
std::string shown(std::string_view field);

// A path as a message shows it: whole, its control bytes shown as '?', so that no name can
// move the terminal's cursor or change its colours.
std::string shownPath(std::string_view path);

} // namespace label_edges
