// What label_edges's peers in this folder share: the text edge list read as label_edges's
// summary counts it, "v w" a line, ids any 64-bit values, and that summary printed.
#pragma once

#include <cstdint>
#include <vector>

// The ids of every line of the file `path`, two a line, read from the file mapped whole;
// lines of '#' are skipped. Exits with a message when the file cannot be read.
std::vector<std::uint64_t> readEdgeFile(const char *path);

// Replaces every id by its number, 0 to the count of distinct ids less one, by a table by id
// when the largest is small, else by sorting them; returns the count.
std::uint32_t numberIds(std::vector<std::uint64_t> &ids);

// Prints label_edges's four summary lines, where component[v] is vertex v's, of `components`.
void printSummary(std::uint32_t vertices, std::size_t edges, std::uint32_t components,
                  const std::vector<std::uint32_t> &component);
