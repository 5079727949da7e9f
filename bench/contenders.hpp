// The structures the benchmark times, each built, labelled and destroyed by
// one function that returns what it measured.
#pragma once

#include "edge_lists.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What one structure gave. Plain data, so that it crosses a pipe.
struct Figures {
  double buildMs, labelMs, destroyMs, trimMs;
  double keptBytes;      // held by the built structure, as a fresh heap counts them
  double peakBytes;      // the most the build held at once
  double labelPeakBytes; // the most the labelling held at once
  double copied;         // ours: 1 where labelling searches a copy of the lists, else 0
  std::int32_t components;
};

struct Measurement {
  Figures figures;
  std::vector<std::int32_t> labels; // each vertex's component
};

struct Contender {
  const char *name;
  Measurement (*measure)(const EdgeView &);
};

// Every contender, ours+add first: the labels of the others must match its.
const std::vector<Contender> &contenders();

// A pairing's ratios are contenders()[ours] over contenders()[peer].
struct Pairing {
  std::size_t ours, peer;
};
const std::vector<Pairing> &pairings();
std::string pairingName(const Pairing &p);

// The timed phases, as each is computed from the figures.
struct Phase {
  const char *name;
  double (*ms)(const Figures &);
};
const std::vector<Phase> &phases();

// The contender of that name, or null.
const Contender *contenderNamed(const std::string &name);

// Builds ours edge by edge from `list`, then labels it as often as called,
// returning the milliseconds each labelling took.
std::function<double()> oursLabelling(const EdgeList &list);

// What labelling `list` takes beyond the labelling's own 5 bytes a vertex
// and its stack's 8, built with addEdge and with addAdj for each direction,
// against the copy's stated bound.
struct CopyMemory {
  double addEdgeBytes, addAdjBytes;
  double addEdgeBound, addAdjBound;
};
CopyMemory copyMemory(const EdgeList &list);
