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
  // The blanks trimmed are those that do not part fields: with a tab or a space for the
  // delimiter, two in a row hold an empty field.
  const auto trimmed = [this](char c) { return isBlank(c) && c != separator; };
  const char *begin = at;
  while (begin < stop && trimmed(*begin))
    ++begin;
  const char *fieldEnd = std::find(begin, stop, separator);
  more = fieldEnd != stop;
  at = more ? fieldEnd + 1 : stop;
  while (fieldEnd > begin && trimmed(fieldEnd[-1]))
    --fieldEnd;
  field = {begin, std::size_t(fieldEnd - begin)};
  return true;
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
