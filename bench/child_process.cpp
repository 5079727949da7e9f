/*
 * Runs one measurement in a separate process and brings the result back through a pipe. The parent
 * starts its own executable again with standard output led into the pipe, reads the figures and
 * then the labels, and reaps the child. The child maps the edge file, measures, and writes the
 * same bytes in the same order. No length is sent, so both sides must agree on the vertex count
 * and on the layout of the figures.
 */
#include "child_process.hpp"

#include "edge_lists.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

extern char **environ;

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
    // A read of 0 means the writer closed its end early, so a short result counts as a failure,
    // not as an empty one.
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

ChildResult measureInProcess(const Contender &contender, const std::string &edgeFile,
                             std::int32_t vertices) {
  int channel[2];
  if (pipe(channel) != 0)
    return {std::nullopt, std::string("could not open a pipe: ") + std::strerror(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  posix_spawn_file_actions_addclose(&actions, channel[1]);
  // argv needs writable char pointers, so these local strings hold the arguments and must outlive
  // the spawn call.
  std::string self = "/proc/self/exe", flag = "--measure", name = contender.name, file = edgeFile;
  char *argv[] = {self.data(), flag.data(), name.data(), file.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end: while it stays open, reading from a child that died
  // early would block instead of reaching the end.
  close(channel[1]);
  // posix_spawn returns its error number, which is why strerror gets `spawned` and not errno.
  if (spawned != 0) {
    close(channel[0]);
    return {std::nullopt, std::string("could not start: ") + std::strerror(spawned)};
  }
  Measurement m{};
  m.labels.resize(static_cast<std::size_t>(vertices));
  // Read before waiting: a pipe holds little, so a child with many labels would block in write
  // while the parent blocked in waitpid.
  const bool received =
      readAll(channel[0], &m.figures, sizeof m.figures) &&
      readAll(channel[0], m.labels.data(), m.labels.size() * sizeof(std::int32_t));
  close(channel[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return {std::nullopt, std::string("could not be waited for: ") + std::strerror(errno)};
  // Checked before `received`, so that a crash is reported by its signal or status and not merely
  // as a missing result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {std::nullopt, describeStatus(status)};
  if (!received)
    return {std::nullopt, "sent no result"};
  return {std::move(m), {}};
}

int measureAndSend(const std::string &contender, const std::string &edgeFile) {
  const Contender *who = contenderNamed(contender);
  if (who == nullptr) {
    std::cerr << "no contender is named " << contender << std::endl;
    return 2;
  }
  const MappedEdgeFile file(edgeFile);
  const std::optional<EdgeView> list = file.view();
  if (!list) {
    std::cerr << "cannot read the edge file " << edgeFile << std::endl;
    return 2;
  }
  const Measurement m = who->measure(*list);
  // The parent reads exactly one label a vertex, so on any other count nothing is sent and the
  // status is 1.
  const bool sent =
      m.labels.size() == static_cast<std::size_t>(list->vertices) &&
      writeAll(STDOUT_FILENO, &m.figures, sizeof m.figures) &&
      writeAll(STDOUT_FILENO, m.labels.data(), m.labels.size() * sizeof(std::int32_t));
  return sent ? 0 : 1;
}
