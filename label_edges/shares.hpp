// The shares of the inputs that the ranks of a job read, each its own.
#pragma once

#include "inputs.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace label_edges {

// A part of one input that one rank reads: a whole file, or a byte range of a plain one from a
// line's start to another's.
struct Share {
  std::size_t file = 0; // its place among the inputs
  Source source;
};

// Where the first line starting at or after byte `at` of the file `path` (of `size` bytes)
// starts: a line starts after a "\n", and after a "\r" that no "\n" follows, as lines are read;
// the file's end counts as a start.
std::uint64_t lineStartFrom(const std::string &path, std::uint64_t at, std::uint64_t size);

// Rank `rank`'s shares of `inputs` among `ranks`, in the inputs' order: the inputs laid end to
// end are cut into as many equal byte ranges as ranks. Where there are fewer files than ranks,
// plain files are split at the line starts nearest the cuts; any other file goes whole to the
// rank whose range holds its start. Each rank's shares come before the next rank's.
std::vector<Share> sharesOf(int rank, int ranks, const std::vector<std::string> &inputs);

} // namespace label_edges
