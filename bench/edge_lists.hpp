// The graphs the benchmark labels, as edge lists made from fixed seeds or
// from a word list, and the file a measuring process reads one from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A graph's edges as one flat array of ids, v0, w0, v1, w1, ...
struct EdgeList {
  std::int32_t vertices = 0;
  std::vector<std::int32_t> flat;
  std::int64_t edges() const { return static_cast<std::int64_t>(flat.size() / 2); }
};

// What a structure is built from: an edge list where it lies, in the
// process's heap or in a mapped file.
struct EdgeView {
  std::int32_t vertices = 0;
  std::int64_t edges = 0;
  const std::int32_t *flat = nullptr;
};

inline EdgeView viewOf(const EdgeList &list) {
  return {list.vertices, list.edges(), list.flat.data()};
}

// edgeCount edges between vertices drawn uniformly.
EdgeList randomGraph(std::int32_t vertices, std::int64_t edgeCount, std::uint64_t seed);

// The path 0-1-...-(vertices-1), its edges in order or, given a seed,
// shuffled.
EdgeList path(std::int32_t vertices, std::optional<std::uint64_t> shuffleSeed);

// An R-MAT graph of 2^scale vertices and edgesPerVertex * 2^scale edges,
// drawn with the initiator (0.57, 0.19, 0.19, 0.05): a few vertices hold a
// large share of the cells, many hold none. Self-loops and repeats are
// kept; vertex ids are permuted and the edges shuffled, both at random.
EdgeList rmatGraph(int scale, std::int64_t edgesPerVertex, std::uint64_t seed);

// `sources` vertices, each naming a Poisson number of targets (mean
// `perSource`) drawn with weight i^-0.8 from `targets` others, listed
// source by source, as an index file lists them; ids are numbered in the
// order they first appear.
EdgeList groupedGraph(std::int32_t sources, std::int32_t targets, double perSource,
                      std::uint64_t seed);

// The words of a word list, one a line, an edge between two words one edit
// apart (a letter replaced, added or taken away), in the order they are
// found: word by word, in the list's order. Only every `keepOneIn`-th word
// is kept. Nothing when the file cannot be read.
std::optional<EdgeList> wordGraph(const std::string &path, int keepOneIn);

// The same edges in an order shuffled from `seed`.
EdgeList shuffled(const EdgeList &list, std::uint64_t seed);

// Writes `list` to the file at `path`; false when it could not.
bool writeEdgeFile(const EdgeList &list, const std::string &path);

// An edge file mapped read-only for the life of the object.
class MappedEdgeFile {
public:
  explicit MappedEdgeFile(const std::string &path);
  MappedEdgeFile(const MappedEdgeFile &) = delete;
  MappedEdgeFile &operator=(const MappedEdgeFile &) = delete;
  ~MappedEdgeFile();
  // The list, or nothing when the file could not be mapped whole.
  std::optional<EdgeView> view() const { return edges; }

private:
  void *mapping = nullptr;
  std::size_t bytes = 0;
  std::optional<EdgeView> edges;
};
