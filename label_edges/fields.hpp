// The fields of a line, and how a message shows one.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace label_edges {

// How the fields of a line are told apart and read.
struct Syntax {
  char delimiter = '\0'; // '\0': fields apart by runs of blanks
  bool names = false;
  bool header = false;
};

// Where quoted fields whose quotes are doubled inside are written out, two at a time.
using Unquoted = std::array<std::string, 2>;

// The fields of one line, in turn: runs of non-blanks, or with a delimiter what lies between
// delimiters, blanks around it trimmed. With a delimiter, a field may be quoted as CSV quotes
// it: between double quotes, which hold delimiters and blanks as they are and a double quote
// doubled. The last two fields read stay valid.
class Fields {
public:
  Fields(const char *from, const char *lineStop, char delimiter, Unquoted &unquoted)
      : at(from), stop(lineStop), separator(delimiter), scratch(unquoted) {}

  // The next field; false when the line has no more, or when a quoted field is bad, which
  // badQuote() then says.
  bool next(std::string_view &field);
  const char *badQuote() const { return quoteWrong; }

private:
  const char *at;
  const char *const stop;
  const char separator;
  Unquoted &scratch;
  std::size_t unquotedFields = 0;
  bool more = true;
  const char *quoteWrong = nullptr;

  bool isTrimmed(char c) const;
  bool nextQuoted(const char *begin, std::string_view &field);
};

// A name as the labels and components files write it: as it is, or where it holds a blank or
// starts with a double quote, quoted as CSV quotes a field, in `scratch`, so that it reads
// back whole.
std::string_view asWritten(std::string_view name, std::string &scratch);

// A field as a message shows it: printable bytes only, and at most 40 of them.
std::string shown(std::string_view field);

// A path as a message shows it: whole, its control bytes shown as '?', so that no name can
// move the terminal's cursor or change its colours.
std::string shownPath(std::string_view path);

} // namespace label_edges
