/*
 * Reads a file or standard input as plain text, decompressing gzip or zstd on the way. open()
 * calls sniff(), which reads the first bytes, picks the format and leaves those bytes in
 * `pending`; read() then goes to the reader for that format. The compressed readers take their
 * input from `pending`, which refill() renews through readRaw() once it is used up. Success with
 * no bytes got means the end of the text, so the readers go on until they have some or the input
 * ends.
 */
#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace label_edges {

bool isGzip(const unsigned char *magic, std::size_t had) {
  // The count is tested first, as sniff() leaves the rest of `magic` unset when the input is
  // shorter.
  return had >= 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

// A zstd frame, or a skippable frame, as pzstd writes first, which zstd reads past.
bool isZstd(const unsigned char *magic, std::size_t had) {
  if (had < 4)
    return false;
  const bool frame = magic[0] == 0x28 && magic[1] == 0xb5 && magic[2] == 0x2f && magic[3] == 0xfd;
  // The low four bits of the first byte are free, so 0x50 to 0x5f all pass.
  const bool skippable =
      (magic[0] & 0xf0) == 0x50 && magic[1] == 0x2a && magic[2] == 0x4d && magic[3] == 0x18;
  return frame || skippable;
}

InputFile::~InputFile() {
  // sniff() sets the format only after inflateInit2() has succeeded, so there is a stream to end.
  if (format == Format::gzip)
    inflateEnd(&gzip);
#ifdef LABEL_EDGES_ZSTD
  ZSTD_freeDStream(zstd);
#endif
  // Leaves standard input open, and skips the -1 of a failed open.
  if (fd > STDIN_FILENO)
    ::close(fd);
}

Outcome InputFile::open(const std::string &path, std::string name) {
  shownName = std::move(name);
  fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return failed(systemReason(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0)
    return failed(systemReason(errno));
  if (S_ISDIR(info.st_mode))
    return failed(systemReason(EISDIR));
  if (S_ISREG(info.st_mode))
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return sniff();
}

Outcome InputFile::openRange(const std::string &path, std::string name, std::uint64_t begin,
                             std::uint64_t end) {
  shownName = std::move(name);
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || lseek(fd, static_cast<off_t>(begin), SEEK_SET) < 0)
    return failed(systemReason(errno));
  // Makes readRaw() report an end of input at `end`. `begin` must not lie past `end`, since the
  // difference is unsigned. The format is not looked for here, as sniff() is not called.
  rawLeft = end - begin;
  return std::nullopt;
}

Outcome InputFile::read(char *into, std::size_t room, std::size_t &got) {
  switch (format) {
  case Format::plain:
    return readPlain(into, room, got);
  case Format::gzip:
    return readGzip(into, room, got);
  case Format::zstd:
    return readZstd(into, room, got);
  }
  return failed("unknown format");
}

Outcome InputFile::readRaw(void *to, std::size_t room, std::size_t &got) {
  room = static_cast<std::size_t>(std::min<std::uint64_t>(room, rawLeft));
  // Tries again when a signal interrupts the read before any byte has come.
  for (;;) {
    const ssize_t read = room == 0 ? 0 : ::read(fd, to, room);
    if (read >= 0) {
      got = static_cast<std::size_t>(read);
      rawBytes += got;
      rawLeft -= got;
      return std::nullopt;
    }
    if (errno != EINTR)
      return failed(systemReason(errno));
  }
}

// Decompresses onward and discards the text, to find whether the data ahead is damaged. It stops
// when a read leaves off at the end of a gzip member or zstd frame, or at the end of the input.
// The text it passes is gone for later reads, and plain input returns at once.
Outcome InputFile::damageAhead() {
  std::vector<char> scratch(kCompressedPiece);
  while (format != Format::plain) {
#ifdef LABEL_EDGES_ZSTD
    if (format == Format::zstd && frameEnded)
      return std::nullopt;
#endif
    if (format == Format::gzip && memberEnded)
      return std::nullopt;
    std::size_t got = 0;
    if (Outcome failure = read(scratch.data(), scratch.size(), got))
      return failure;
    if (got == 0)
      return std::nullopt;
  }
  return std::nullopt;
}

Outcome InputFile::refill() {
  // Bytes not yet used must not be overwritten, so a new piece is read only when none are left.
  if (pendingAt < pending.size() || rawEnd)
    return std::nullopt;
  pending.resize(kCompressedPiece);
  std::size_t got = 0;
  if (Outcome failure = readRaw(pending.data(), pending.size(), got))
    return failure;
  pending.resize(got);
  pendingAt = 0;
  rawEnd = got == 0;
  return std::nullopt;
}

Outcome InputFile::sniff() {
  unsigned char magic[4];
  std::size_t had = 0;
  // A pipe may give fewer bytes than asked for, so one short read does not mean the input is
  // short.
  while (had < sizeof magic) {
    std::size_t got = 0;
    if (Outcome failure = readRaw(magic + had, sizeof magic - had, got))
      return failure;
    if (got == 0)
      break;
    had += got;
  }
  // A pipe cannot be rewound, so the bytes are kept for the reader to take first.
  pending.assign(magic, magic + had);
  rawEnd = had < sizeof magic;
  if (isGzip(magic, had)) {
    // 15 + 16: a window of up to 32 KiB, and a gzip header and trailer.
    if (inflateInit2(&gzip, 15 + 16) != Z_OK)
      throw std::bad_alloc();
    format = Format::gzip;
  } else if (isZstd(magic, had)) {
#ifdef LABEL_EDGES_ZSTD
    zstd = ZSTD_createDStream();
    if (zstd == nullptr)
      throw std::bad_alloc();
    format = Format::zstd;
#else
    return failed("zstd-compressed, which this build does not read");
#endif
  }
  return std::nullopt;
}

Outcome InputFile::readPlain(char *into, std::size_t room, std::size_t &got) {
  // The bytes looked at to tell the format come with those after them, so that the first
  // text handed on is as long as any, not a few bytes alone.
  std::size_t kept = 0;
  if (pendingAt < pending.size()) {
    kept = std::min(room, pending.size() - pendingAt);
    std::memcpy(into, pending.data() + pendingAt, kept);
    pendingAt += kept;
  }
  got = kept;
  // After an end seen by sniff() no further read is made; on a terminal it would wait for more
  // typing.
  if (rawEnd || kept == room)
    return std::nullopt;
  std::size_t more = 0;
  Outcome failure = readRaw(into + kept, room - kept, more);
  got += more;
  return failure;
}

// Several gzip members one after another, as concatenated files and parallel compressors
// make them, are read as one text.
Outcome InputFile::readGzip(char *into, std::size_t room, std::size_t &got) {
  gzip.next_out = reinterpret_cast<Bytef *>(into);
  // zlib counts in uInt, so a larger room is filled only in part.
  gzip.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
  const uInt offered = gzip.avail_out;
  // A piece of input may yield no text, as when it holds only part of a header or an empty member,
  // so this goes round until some comes out.
  while (gzip.avail_out == offered) {
    if (Outcome failure = refill())
      return failure;
    if (memberEnded) // zeros after a member pad it, as tapes and some archivers leave them
      while (pendingAt < pending.size() && pending[pendingAt] == 0)
        ++pendingAt;
    const std::size_t available = pending.size() - pendingAt;
    if (memberEnded) {
      if (available == 0 && rawEnd)
        break;
      // The padding used up this piece; the next may hold more zeros, another member or the end.
      if (available == 0)
        continue;
      inflateReset(&gzip);
      memberEnded = false;
    }
    gzip.next_in = pending.data() + pendingAt;
    gzip.avail_in = static_cast<uInt>(available);
    const int result = inflate(&gzip, Z_NO_FLUSH);
    // inflate() leaves in avail_in what it did not use: of 100 bytes with 30 left, the next call
    // starts at 70, perhaps in a new member.
    pendingAt = pending.size() - gzip.avail_in;
    if (result == Z_STREAM_END) {
      memberEnded = true;
    } else if (result == Z_MEM_ERROR) {
      throw std::bad_alloc();
    } else if (result == Z_BUF_ERROR) {
      // Z_BUF_ERROR only says that no progress was possible. It is a failure once no input is
      // left, as the member was cut short; otherwise refill() brings more.
      if (rawEnd && pendingAt == pending.size())
        return failed("unexpected end of file");
    } else if (result != Z_OK) {
      return failed(gzip.msg != nullptr ? gzip.msg : "corrupt data");
    }
  }
  got = offered - gzip.avail_out;
  return std::nullopt;
}

#ifdef LABEL_EDGES_ZSTD
Outcome InputFile::readZstd(char *into, std::size_t room, std::size_t &got) {
  ZSTD_outBuffer out{into, room, 0};
  while (out.pos == 0) {
    if (Outcome failure = refill())
      return failure;
    // Even with no input left the decoder is called again inside a frame, as it may still hold
    // text to hand out.
    const bool noneLeft = rawEnd && pendingAt == pending.size();
    if (noneLeft && frameEnded)
      break;
    ZSTD_inBuffer in{pending.data(), pending.size(), pendingAt};
    const std::size_t result = ZSTD_decompressStream(zstd, &out, &in);
    pendingAt = in.pos;
    if (ZSTD_isError(result))
      return failed(ZSTD_getErrorName(result));
    // Zero means that a frame is fully decoded and handed out; any other result that is not an
    // error means there is more to come.
    frameEnded = result == 0;
    if (out.pos == 0 && noneLeft && !frameEnded)
      return failed("unexpected end of file");
  }
  got = out.pos;
  return std::nullopt;
}
#else
Outcome InputFile::readZstd(char *, std::size_t, std::size_t &) {
  return failed("zstd-compressed, which this build does not read");
}
#endif

} // namespace label_edges
