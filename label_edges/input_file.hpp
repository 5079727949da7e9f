// One input's text: a file or standard input, plain or gzip- or zstd-compressed.
#pragma once

#include "failure.hpp"

#include <zlib.h>
#ifdef LABEL_EDGES_ZSTD
#include <zstd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace label_edges {

// Whether a file's first `had` bytes, `magic`, begin gzip or zstd data.
bool isGzip(const unsigned char *magic, std::size_t had);
bool isZstd(const unsigned char *magic, std::size_t had);

// One input's text, read from its current offset in pieces with plain reads, and
// decompressed where its first bytes say it is gzip or zstd. Its failures are named by the
// name it was opened with.
class InputFile {
public:
  InputFile() = default;
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;
  ~InputFile();

  // Opens `path`, or standard input for "-", named `name` in messages.
  Outcome open(const std::string &path, std::string name);
  // Opens the bytes `begin` up to `end` of the plain file `path`, named `name` in messages.
  Outcome openRange(const std::string &path, std::string name, std::uint64_t begin,
                    std::uint64_t end);

  // Reads up to `room` bytes of text into `into`, `got` of them, 0 at the end; fails when the
  // file cannot be read or its compressed data are bad.
  Outcome read(char *into, std::size_t room, std::size_t &got);

  // Once a line of the text failed: what damage the compressed data hold from here to the end of
  // the member or frame, which garbled text that was read would show first; nothing for plain
  // text.
  Outcome damageAhead();

  // The bytes of the file itself read so far.
  std::uint64_t bytesRead() const { return rawBytes; }
  const std::string &name() const { return shownName; }

private:
  enum class Format { plain, gzip, zstd };
  static constexpr std::size_t kCompressedPiece = std::size_t{1} << 18;

  int fd = -1;
  std::string shownName;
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

  Failure failed(std::string why) const {
    return {shownName, std::move(why)};
  }
  // Reads the file's own bytes into `to`, retrying interrupted reads: `got` of them, 0 at its
  // end.
  Outcome readRaw(void *to, std::size_t room, std::size_t &got);
  // Reads the next piece of compressed data once the last is used up.
  Outcome refill();
  // Reads the first bytes, which tell the format.
  Outcome sniff();
  Outcome readPlain(char *into, std::size_t room, std::size_t &got);
  Outcome readGzip(char *into, std::size_t room, std::size_t &got);
  Outcome readZstd(char *into, std::size_t room, std::size_t &got);
};

} // namespace label_edges
