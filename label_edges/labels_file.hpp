// The labels file: written through a buffer, and where it is a regular file replaced whole,
// by a temporary renamed over it once the run has succeeded.
#pragma once

#include "failure.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace label_edges {

// What a path names, for telling whether two paths are one file.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};

// An input as messages name it, and what it is.
struct NamedFile {
  std::string name;
  FileIdentity identity;
};

// Writes bytes to a descriptor through a buffer; the first failed write is kept and ends all
// writing.
class Writer {
public:
  explicit Writer(int descriptor) : fd(descriptor), buffer(kBuffer) {}

  void put(std::string_view text);
  template <class Number, class = std::enable_if_t<std::is_integral_v<Number>>>
  void put(Number number) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
    put(std::string_view(digits, std::size_t(end.ptr - digits)));
  }

  // Writes what is buffered; the system's reason when any write failed.
  std::optional<std::string> flush();

private:
  static constexpr std::size_t kBuffer = std::size_t{1} << 20;
  const int fd;
  std::vector<char> buffer;
  std::size_t used = 0;
  int error = 0;

  void writeAll(const char *data, std::size_t size);
};

// Where --labels writes: standard output, for "-" and for the file standard output is open on;
// a device, FIFO or socket, or the file standard error is open on, written in place; or a
// regular file, replaced whole by a temporary in its folder renamed over it once the run has
// succeeded, with the mode (and, where it may, the owner) it had. While the temporary exists,
// a signal that ends the process removes it first.
class LabelsOutput {
public:
  LabelsOutput() = default;
  LabelsOutput(const LabelsOutput &) = delete;
  LabelsOutput &operator=(const LabelsOutput &) = delete;
  ~LabelsOutput();

  // Readies OUT before any input is read; fails when it is a folder, cannot be written, or is
  // one of the `inputs`.
  Outcome open(const std::string &out, const std::vector<NamedFile> &inputs);

  bool toStandardOutput() const { return fd == STDOUT_FILENO; }
  int descriptor() const { return fd; }
  // OUT as messages name it.
  const std::string &name() const { return shownName; }

  // Writes what `writer`, writing here, holds and closes what was written, which may fail, as
  // on a full disk, where writing did not; then the run can still fail with OUT as it was.
  // A failed write names standard output where OUT is it.
  Outcome finishWriting(Writer &writer);
  // Makes what was written OUT: closes it and, for a regular file, renames the temporary over
  // OUT; fails leaving OUT as it was.
  Outcome commit();

private:
  int fd = -1;
  std::string shownName;
  std::string target;    // the file replaced, its links followed
  std::string temporary; // empty unless there is one

  Failure failed(std::string what) const { return {shownName, std::move(what)}; }
  Outcome close();
  // Makes the temporary beside `target`, with the mode and owner of the file there if any.
  Outcome makeTemporary(bool exists, uid_t owner, gid_t group, mode_t mode);
  void forgetTemporary();
};

} // namespace label_edges
