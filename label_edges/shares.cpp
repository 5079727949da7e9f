/*
 * Divides the input files among ranks by bytes, with no exchange between them: given the same
 * inputs, every rank computes the same cuts over the files laid end to end. A file that can be
 * split is cut at line starts, and any other goes whole to one rank. Neighbouring ranks move their
 * common cut to the same line start, so each line falls to one of them.
 */
#include "shares.hpp"

#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace label_edges {

std::uint64_t lineStartFrom(const std::string &path, std::uint64_t at, std::uint64_t size) {
  if (at == 0 || at >= size)
    return std::min(at, size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return at;
  std::vector<char> bytes(1 << 16);
  std::uint64_t start = size;
  char before = '\0'; // the byte before the one looked at
  // Starts one byte early, to see whether a line starts at `at` itself: in "ab\ncd", `at` 3 gives
  // 3, as does 1, while 4 gives the size, 5.
  for (std::uint64_t from = at - 1; from < size && start == size;) {
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(from));
    if (got <= 0)
      break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) && start == size; ++i) {
      const std::uint64_t position = from + i;
      // A lone '\r' ends a line, but in "\r\n" only the '\n' does.
      if (position >= at && (before == '\n' || (before == '\r' && bytes[i] != '\n')))
        start = position;
      before = bytes[i];
    }
    from += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return start;
}

namespace {

// Whether `path` is a regular file whose bytes are its text, which may be split; `size` is
// set for any regular file.
bool splittable(const std::string &path, std::uint64_t &size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  size = static_cast<std::uint64_t>(info.st_size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  unsigned char magic[4] = {};
  const auto got =
      static_cast<std::size_t>(std::max<ssize_t>(pread(fd, magic, sizeof magic, 0), 0));
  ::close(fd);
  return !isGzip(magic, got) && !isZstd(magic, got);
}

} // namespace

std::vector<Share> sharesOf(int rank, int ranks, const std::vector<std::string> &inputs) {
  std::vector<std::uint64_t> sizes(inputs.size()), offsets(inputs.size());
  std::vector<bool> canSplit(inputs.size());
  std::uint64_t total = 0;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    std::uint64_t size = 0;
    canSplit[f] = splittable(inputs[f], size) && inputs.size() < std::size_t(ranks);
    sizes[f] = size;
    offsets[f] = total;
    total += size;
  }
  // With 10 bytes and 3 ranks the cuts are 0, 3, 6 and 10; the 128-bit product cannot overflow.
  const auto cut = [&](int r) {
    __extension__ using Wide = unsigned __int128;
    return static_cast<std::uint64_t>(Wide{total} * static_cast<unsigned>(r) /
                                      static_cast<unsigned>(ranks));
  };
  const std::uint64_t low = cut(rank), high = cut(rank + 1);
  std::vector<Share> shares;
  for (std::size_t f = 0; f < inputs.size(); ++f) {
    if (!canSplit[f]) {
      int owner = 0;
      // Finds the last rank whose cut is not past the file's offset: with those cuts, offset 5
      // goes to rank 1 and 6 to rank 2. A file of size 0 finds its owner too.
      while (owner + 1 < ranks && cut(owner + 1) <= offsets[f])
        ++owner;
      if (owner == rank)
        shares.push_back({f, {inputs[f], 0, sizes[f], true}});
      continue;
    }
    // A file wholly outside this rank's range clamps to an empty one, dropped below.
    const std::uint64_t from = std::clamp(low, offsets[f], offsets[f] + sizes[f]) - offsets[f];
    const std::uint64_t to = std::clamp(high, offsets[f], offsets[f] + sizes[f]) - offsets[f];
    const std::uint64_t begin = lineStartFrom(inputs[f], from, sizes[f]);
    const std::uint64_t end = lineStartFrom(inputs[f], to, sizes[f]);
    if (begin < end)
      shares.push_back({f, {inputs[f], begin, end, begin == 0 && end == sizes[f]}});
  }
  return shares;
}

} // namespace label_edges
