// The inputs as given on the command line, looked at before any is read.
#pragma once

#include "labels_file.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace label_edges {

// A part of the inputs to read: a whole input, or the bytes `begin` up to `end` of a plain
// file, from a line's start to another's.
struct Source {
  std::string path;
  std::uint64_t begin = 0, end = 0;
  bool whole = true;
};

// An input as messages name it: "(standard input)" for "-".
std::string shownInputName(const std::string &input);

// What the inputs are, looked at before any is read: the files among them, for telling OUT
// apart from them, and the bytes of those that are regular files.
struct InputsAtStart {
  std::vector<NamedFile> files;
  std::uint64_t regularBytes = 0;

  explicit InputsAtStart(const std::vector<std::string> &inputs);
};

} // namespace label_edges
