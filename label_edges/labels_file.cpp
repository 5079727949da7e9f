#include "labels_file.hpp"

#include "fields.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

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

// The file a path names once its symbolic links are followed, where the last leads nowhere
// yet too; fails past 40 links.
std::optional<std::string> followLinks(std::string path, std::string &target) {
  for (int links = 0; links <= 40; ++links) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = path;
      return std::nullopt;
    }
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0)
      return systemReason(errno);
    link.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (link.empty() || link[0] != '/')
      link.insert(0, path, 0, slash == std::string::npos ? 0 : slash + 1);
    path = link;
  }
  return systemReason(ELOOP);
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
  if (std::optional<std::string> reason = followLinks(out, target))
    return failed(*reason);
  if (exists && access(target.c_str(), W_OK) != 0)
    return failed(systemReason(errno));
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
