#include "labels_file.hpp"

#include "fields.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace label_edges {

void Writer::put(std::string_view text) {
  if (text.size() > buffer.size() - used) {
    flush();
    if (text.size() > buffer.size()) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer.data() + used, text.data(), text.size());
  used += text.size();
}

std::optional<std::string> Writer::flush() {
  writeAll(buffer.data(), used);
  used = 0;
  if (error != 0)
    return systemReason(error);
  return std::nullopt;
}

void Writer::writeAll(const char *data, std::size_t size) {
  for (std::size_t done = 0; done < size && error == 0;) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR)
      continue;
    if (wrote < 0)
      error = errno;
    else
      done += static_cast<std::size_t>(wrote);
  }
}

namespace {

// The temporary labels file, while there is one: removed by the handler of a signal that ends
// the process, so that none is left behind.
const char *volatile pendingTemporary = nullptr;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGPIPE, SIGXFSZ};

extern "C" void removeTemporaryAndEnd(int caught) {
  if (const char *path = pendingTemporary)
    ::unlink(path);
  std::signal(caught, SIG_DFL);
  std::raise(caught);
}

// Holds the signals that remove the temporary back while it is made or forgotten, so that
// none comes between its making and its being known.
void blockEndingSignals(bool block) {
  sigset_t set;
  sigemptyset(&set);
  for (const int ending : kEndingSignals)
    sigaddset(&set, ending);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// The path the kernel gives the file open on `fd`.
std::optional<std::string> pathOf(int fd, std::string &path) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string resolved(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), resolved.data(), resolved.size());
  if (length < 0)
    return systemReason(errno);
  resolved.resize(static_cast<std::size_t>(length));
  path = std::move(resolved);
  return std::nullopt;
}

// Whether `out`, a symbolic link, lies in a folder every user may write to but only owners
// may remove from, as /tmp, and is owned neither by this user nor by the folder's owner:
// another user's link there may point anywhere, which the kernel's protected_symlinks
// refuses to follow.
bool isAnotherUsersLinkInASharedFolder(const std::string &out, const struct stat &link) {
  const std::size_t slash = out.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : out.substr(0, slash + 1);
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0 &&
         (info.st_mode & S_IWOTH) != 0 && link.st_uid != geteuid() && link.st_uid != info.st_uid;
}

// The file `out` names once the kernel has followed its symbolic links, where the last leads
// nowhere yet too, so that the kernel's protections hold.
std::optional<std::string> followLinks(const std::string &out, bool exists, std::string &target) {
  struct stat link {};
  if (lstat(out.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    target = out;
    return std::nullopt;
  }
  if (isAnotherUsersLinkInASharedFolder(out, link))
    return std::string("a link another user owns in a shared folder; give --labels the file");
  // A link that leads nowhere yet: its target is made, to be named, and removed at once.
  const int fd = exists ? ::open(out.c_str(), O_PATH | O_CLOEXEC)
                        : ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0)
    return systemReason(errno);
  std::optional<std::string> failure = pathOf(fd, target);
  struct stat made {};
  // What it made is empty; a file that came there meanwhile, with what it holds, stays.
  if (!exists && !failure && fstat(fd, &made) == 0 && made.st_size == 0)
    ::unlink(target.c_str());
  ::close(fd);
  return failure;
}

// Whether the file `path` names is where a file system is mounted, as a bind mount of one file
// is: renaming over it fails. The mount table writes a space, a tab, a newline and a backslash
// in its paths as \040, \011, \012 and \134.
bool isMountPoint(const std::string &path) {
  std::string absolute(PATH_MAX, '\0');
  if (realpath(path.c_str(), absolute.data()) == nullptr)
    return false;
  absolute.resize(std::strlen(absolute.c_str()));
  std::string escaped;
  for (const char c : absolute) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
      escaped += octal;
    } else {
      escaped += c;
    }
  }
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    // The fifth field is the mount point.
    std::size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field) {
      at = line.find(' ', at);
      if (at != std::string::npos)
        ++at;
    }
    if (at != std::string::npos && line.compare(at, escaped.size(), escaped) == 0 &&
        (at + escaped.size() == line.size() || line[at + escaped.size()] == ' '))
      return true;
  }
  return false;
}

// Whether the descriptor `stream` is open on the file `info` describes.
bool isOpenAs(int stream, const struct stat &info) {
  struct stat open {};
  return fstat(stream, &open) == 0 && open.st_dev == info.st_dev && open.st_ino == info.st_ino;
}

} // namespace

LabelsOutput::~LabelsOutput() {
  if (!temporary.empty()) {
    forgetTemporary();
    ::unlink(temporary.c_str());
  }
  if (fd > STDOUT_FILENO)
    ::close(fd);
}

Outcome LabelsOutput::open(const std::string &out, const std::vector<NamedFile> &inputs) {
  shownName = shownPath(out);
  if (out == "-") {
    fd = STDOUT_FILENO;
    return std::nullopt;
  }
  struct stat info {};
  const bool exists = ::stat(out.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode))
    return failed(systemReason(EISDIR));
  // A pipe, FIFO or terminal read as an input too would wait for itself.
  if (exists)
    for (const NamedFile &input : inputs)
      if (input.identity.device == info.st_dev && input.identity.inode == info.st_ino)
        return failed("is also the input " + input.name + "; give --labels another file");
  if (exists && isOpenAs(STDOUT_FILENO, info)) {
    fd = STDOUT_FILENO; // as "-" is
    return std::nullopt;
  }
  if (exists && isOpenAs(STDERR_FILENO, info)) {
    fd = ::dup(STDERR_FILENO); // in place, as a terminal or a pipe is
    if (fd < 0)
      return failed(systemReason(errno));
    return std::nullopt;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    fd = ::open(out.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return failed(systemReason(errno));
    return std::nullopt;
  }
  if (std::optional<std::string> reason = followLinks(out, exists, target))
    return failed(*reason);
  if (exists && access(target.c_str(), W_OK) != 0)
    return failed(systemReason(errno));
  if (exists && isMountPoint(target))
    return failed("a file system is mounted there, which cannot be replaced; give --labels "
                  "another file");
  return makeTemporary(exists, info.st_uid, info.st_gid, info.st_mode);
}

Outcome LabelsOutput::makeTemporary(bool exists, uid_t owner, gid_t group, mode_t mode) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = folder + (slash == std::string::npos ? "/" : "") + ".label_edges.XXXXXX";
  blockEndingSignals(true);
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) {
    temporary = std::move(name);
    pendingTemporary = temporary.c_str();
    for (const int ending : kEndingSignals)
      std::signal(ending, removeTemporaryAndEnd);
  }
  blockEndingSignals(false);
  if (fd < 0) // the folder is what cannot be written
    return Failure{shownPath(folder + (slash == std::string::npos ? "/" : "")),
                   systemReason(errno)};
  if (exists) {
    if (fchown(fd, owner, group) != 0) {
      // Not ours to give: the new file is its maker's, as any new file is.
    }
    fchmod(fd, mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  return std::nullopt;
}

Outcome LabelsOutput::finishWriting(Writer &writer) {
  if (std::optional<std::string> reason = writer.flush())
    return Failure{toStandardOutput() ? "standard output" : shownName, *reason};
  return close();
}

Outcome LabelsOutput::close() {
  if (fd == STDOUT_FILENO || fd < 0)
    return std::nullopt;
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0)
    return failed(systemReason(errno));
  return std::nullopt;
}

Outcome LabelsOutput::commit() {
  if (Outcome failure = close())
    return failure;
  if (temporary.empty())
    return std::nullopt;
  if (std::rename(temporary.c_str(), target.c_str()) != 0)
    return failed(systemReason(errno));
  forgetTemporary();
  temporary.clear();
  return std::nullopt;
}

void LabelsOutput::forgetTemporary() {
  blockEndingSignals(true);
  pendingTemporary = nullptr;
  for (const int ending : kEndingSignals)
    std::signal(ending, SIG_DFL);
  blockEndingSignals(false);
}

} // namespace label_edges
