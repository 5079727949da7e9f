// The graphs the benchmark labels, as edge lists made from fixed seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

using Edges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A graph's edges twice over: as pairs for the structures fed edge by edge,
// and as one flat array (v0, w0, v1, w1, ...) for the edge-list constructor.
struct EdgeList {
  std::int32_t vertices = 0;
  Edges edges;
  std::vector<std::int32_t> flat;
};

EdgeList withFlatArray(std::int32_t vertices, Edges edges);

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
