// An input's text handed on in pieces of whole lines.
#pragma once

#include "failure.hpp"
#include "input_file.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace label_edges {

// Hands an input's text on in pieces of whole lines, from a window that grows only for a line
// longer than itself, up to kLongestLine; a UTF-8 byte-order mark at the start of a file is
// dropped.
class TextWindow {
public:
  // The longest line read, its end not counted: the window then takes at most twice as much,
  // whatever the input, an endless line or a compressed one included.
  static constexpr std::size_t kLongestLine = std::size_t{16} << 20;

  // Calls lines(begin, end) for each piece, each the whole lines read so far, the last one
  // to the end of the text, until it returns false. A text that does not start a file has no
  // byte-order mark to drop.
  template <class Lines> Outcome read(InputFile &input, Lines &&lines, bool atFileStart = true) {
    std::size_t filled = 0;
    bool atStart = atFileStart;
    longLine = false;
    for (bool atEnd = false; !atEnd;) {
      if (filled == buffer.size())
        buffer.resize(2 * buffer.size());
      // A piece ends after its last line end; the bytes kept from the last piece hold none
      // but a trailing '\r', which a '\n' may follow.
      const std::size_t searchFrom = filled == 0 ? 0 : filled - 1;
      std::size_t got = 0;
      if (Outcome failure = input.read(buffer.data() + filled, buffer.size() - filled, got))
        return failure;
      atEnd = got == 0;
      filled += got;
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
      if (whole == 0 && filled > kLongestLine) {
        longLine = true;
        return Failure{input.name(), "line longer than " + std::to_string(kLongestLine) + " bytes"};
      }
      if (whole > 0 && !lines(buffer.data(), buffer.data() + whole))
        return std::nullopt;
      filled -= whole;
      std::memmove(buffer.data(), buffer.data() + whole, filled);
    }
    return std::nullopt;
  }

  // Whether the last read() stopped at a line longer than kLongestLine: the line after the
  // last one handed on.
  bool stoppedAtALongLine() const { return longLine; }

private:
  static constexpr std::size_t kWindow = std::size_t{1} << 20;
  std::vector<char> buffer = std::vector<char>(kWindow);
  bool longLine = false;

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

} // namespace label_edges
