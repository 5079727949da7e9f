/*
 * Builds failures and prints them on standard error, each message led by a program name that is
 * held in one variable for the whole process.
 */
#include "failure.hpp"

#include <cstring>
#include <iostream>
#include <utility>

namespace label_edges {

namespace {
const char *nameOfProgram = "label_edges";
} // namespace

const char *programName() {
  return nameOfProgram;
}

void nameProgram(const char *name) {
  // Keeps the pointer, not a copy, so the text must outlive every later message.
  nameOfProgram = name;
}

Failure outOfMemory(std::string where) {
  return {std::move(where), "not enough memory"};
}

void report(const Failure &failure) {
  std::cerr << nameOfProgram << ": ";
  if (!failure.where.empty())
    std::cerr << failure.where << ": ";
  std::cerr << failure.what << std::endl;
}

std::string systemReason(int error) {
  return std::strerror(error);
}

} // namespace label_edges
