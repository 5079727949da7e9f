// Runs a program and writes the most memory it held resident, in KiB, to a file:
//
//   peak_memory FIGURE_FILE PROGRAM [ARG ...]
//
// A process started by a large one can be charged that one's peak: Linux carries the peak of
// the memory a process leaves at exec into the figure of the one it becomes, and a spawned
// child starts out in its parent's. Started from this small program instead, the program's
// figure is its own. Exits with the program's status.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_memory FIGURE_FILE PROGRAM [ARG ...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child)
    return 127;
  if (std::FILE *figure = std::fopen(argv[1], "w")) {
    std::fprintf(figure, "%ld\n", usage.ru_maxrss);
    std::fclose(figure);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
