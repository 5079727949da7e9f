// How the parts say what went wrong: every operation that can fail gives an Outcome, nothing
// when it succeeded, else the Failure that a message reports.
#pragma once

#include <optional>
#include <string>

namespace label_edges {

// What went wrong, for the line "label_edges: <where>: <what>"; a failure that has no place
// of its own (a wrong command line) leaves `where` empty.
struct Failure {
  std::string where, what;
  bool overBudget = false; // it says a --memory SIZE is too small for the vertices read
};

using Outcome = std::optional<Failure>;

// The name the program's messages begin with: "label_edges" unless nameProgram() says
// otherwise, which a program does first thing.
const char *programName();
void nameProgram(const char *name);

// The failure of running out of memory while working on `where`.
Failure outOfMemory(std::string where);

// Writes the failure's line on standard error.
void report(const Failure &failure);

// The system's words for the error number `error`.
std::string systemReason(int error);

} // namespace label_edges
