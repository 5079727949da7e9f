// The command line both programs take, and what they answer without labelling anything.
#pragma once

#include "failure.hpp"
#include "fields.hpp"
#include "memory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace label_edges {

struct Options {
  std::vector<std::string> inputs;
  std::optional<std::string> labels, components, vertices;
  std::optional<Budget> memory;
  Syntax syntax;
  bool progress = false; // shown on standard error whatever it is
  bool spread = false;   // label_edges_mpi's ids or names spread over the ranks from the start
  enum class Action { label, help, version } action = Action::label;
};

// A size as --memory takes it, bytes or a whole number of K, M, G or T (1024, 1024^2, ...),
// a B or iB after the letter allowed; nothing when it is not one.
std::optional<std::uint64_t> readSize(const std::string &text);

// Reads the command line into `options`; fails, with no place given, when it is wrong.
Outcome readOptions(int argc, char **argv, Options &options);

// Answers a command line that asks for no labelling, or that is wrong (`wrong`): writes the
// help or the version on standard output, or what is wrong and the usage on standard error,
// and gives the exit status. The help and the usage offer "-" where `readsStandardInput`.
int answerWithoutLabelling(const Options &options, const Outcome &wrong,
                           bool readsStandardInput = true);

} // namespace label_edges
