#include "child_process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

std::string describeStatus(int status) {
  if (WIFSIGNALED(status))
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  if (WIFEXITED(status))
    return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "ended with wait status " + std::to_string(status);
}

// Writes or reads `bytes` bytes whole, going on after partial transfers.
template <class Transfer> bool transferAll(Transfer transfer, int fd, char *at, std::size_t bytes) {
  while (bytes > 0) {
    const ssize_t done = transfer(fd, at, bytes);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return false;
    at += done;
    bytes -= static_cast<std::size_t>(done);
  }
  return true;
}

bool writeAll(int fd, const void *data, std::size_t bytes) {
  return transferAll([](int f, char *p, std::size_t n) { return write(f, p, n); }, fd,
                     static_cast<char *>(const_cast<void *>(data)), bytes);
}

bool readAll(int fd, void *data, std::size_t bytes) {
  return transferAll([](int f, char *p, std::size_t n) { return read(f, p, n); }, fd,
                     static_cast<char *>(data), bytes);
}

} // namespace

// The child sends its figures, then one label per vertex of the list.
ChildResult measureInChild(const Contender &contender, const EdgeList &list) {
  int channel[2];
  if (pipe(channel) != 0)
    return {std::nullopt, std::string("could not open a pipe: ") + std::strerror(errno)};
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return {std::nullopt, std::string("could not fork: ") + std::strerror(errno)};
  }
  if (child == 0) {
    close(channel[0]);
    const Measurement m = contender.measure(list);
    const bool sent = m.labels.size() == static_cast<std::size_t>(list.vertices) &&
                      writeAll(channel[1], &m.figures, sizeof m.figures) &&
                      writeAll(channel[1], m.labels.data(), m.labels.size() * sizeof(std::int32_t));
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Measurement m{};
  m.labels.resize(static_cast<std::size_t>(list.vertices));
  const bool received =
      readAll(channel[0], &m.figures, sizeof m.figures) &&
      readAll(channel[0], m.labels.data(), m.labels.size() * sizeof(std::int32_t));
  close(channel[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return {std::nullopt, std::string("could not be waited for: ") + std::strerror(errno)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {std::nullopt, describeStatus(status)};
  if (!received)
    return {std::nullopt, "sent no result"};
  return {std::move(m), {}};
}
