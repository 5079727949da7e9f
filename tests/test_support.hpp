// Helpers shared by the tests: building small graphs from a list of
// operations and capturing what the classes write to standard output.
#pragma once

#include "case_names.hpp"
#include "main.cpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// One way of adding cells: an undirected edge, or a single one-way cell.
struct CellOp {
  enum Kind { Edge, Adj } kind;
  std::int32_t v;
  std::int32_t w;
};

inline CellOp edge(std::int32_t v, std::int32_t w) {
  return {CellOp::Edge, v, w};
}
inline CellOp adj(std::int32_t v, std::int32_t w) {
  return {CellOp::Adj, v, w};
}

inline void addCells(Graph &g, const CellOp &op) {
  if (op.kind == CellOp::Edge)
    g.addEdge(op.v, op.w);
  else
    g.addAdj(op.v, op.w);
}

inline void addCells(Graph &g, const std::vector<CellOp> &ops) {
  for (const CellOp &op : ops)
    addCells(g, op);
}

// addEdge for each of the `count` pairs (pairs[2i], pairs[2i+1]) in order:
// what the edge-list constructor must match.
inline void addEdgesOneByOne(Graph &g, std::int32_t count, const std::int32_t *pairs) {
  for (std::int64_t i = 0; i < count; ++i)
    g.addEdge(pairs[2 * i], pairs[2 * i + 1]);
}

// addEdge for each of the `count` pairs in an order shuffled from `seed`,
// so that consecutive cells of a list lie far apart in memory.
inline void addEdgesShuffled(Graph &g, std::int32_t count, const std::int32_t *pairs,
                             std::uint32_t seed) {
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  for (const std::int32_t i : order)
    g.addEdge(pairs[2 * std::int64_t{i}], pairs[2 * std::int64_t{i} + 1]);
}

// Stars round every 32nd vertex of g, each a centre with 100 cells to the
// 31 vertices after it, their edges added in a shuffled order: long lists
// that lie scattered in memory.
inline void addScatteredStars(Graph &g) {
  std::vector<std::int32_t> pairs;
  for (std::int32_t centre = 0; centre + 31 < g.vertexCount(); centre += 32)
    for (std::int32_t k = 0; k < 100; ++k)
      pairs.insert(pairs.end(), {centre, centre + 1 + k % 31});
  addEdgesShuffled(g, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), 32);
}

// Sends std::cout to a buffer for the capture's lifetime.
class CoutCapture {
  std::ostringstream buffer;
  std::streambuf *saved;

public:
  CoutCapture() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
  CoutCapture(const CoutCapture &) = delete;
  CoutCapture &operator=(const CoutCapture &) = delete;
  ~CoutCapture() { std::cout.rdbuf(saved); }
  std::string text() const { return buffer.str(); }
};

// What `action` writes to std::cout.
template <class Action> std::string outputOf(Action &&action) {
  CoutCapture capture;
  action();
  return capture.text();
}

inline std::string adjacencyReport(const Graph &g) {
  return outputOf([&] { g.printAdj(); });
}

// What can be seen of a graph from outside: its report, edge count and the
// degree of every vertex.
inline std::string graphContents(const Graph &g) {
  std::string text = adjacencyReport(g) + "edges " + std::to_string(g.edgeCount()) + ", degrees";
  for (std::int32_t v = 0; v < g.vertexCount(); ++v)
    text += " " + std::to_string(g.degree(v));
  return text;
}

inline std::string componentReport(const ConnectedComponent &cc) {
  return outputOf([&] { cc.printComponents(); });
}

// The component report for these numbers, as printComponents spells it.
inline std::string reportOf(std::int32_t count, const std::vector<std::int32_t> &compIds) {
  std::string report = std::to_string(count) + " Components ( vertex id:component id)\n" +
                       "--------------------------------------------\n";
  for (std::size_t v = 0; v < compIds.size(); ++v)
    report += "(" + std::to_string(v) + " : " + std::to_string(compIds[v]) + ")\n";
  return report;
}

// The numbers of vertices 0 to n-1, as getComponentId gives them.
inline std::vector<std::int32_t> labelsOf(const ConnectedComponent &cc, std::int32_t n) {
  std::vector<std::int32_t> labels(static_cast<std::size_t>(n));
  for (std::int32_t v = 0; v < n; ++v)
    labels[static_cast<std::size_t>(v)] = cc.getComponentId(v, false);
  return labels;
}

// Whether two labellings agree; if not, names the first vertex that differs with both numbers,
// so that a fault in a large graph reads in one line.
inline testing::AssertionResult sameLabels(const std::vector<std::int32_t> &expected,
                                           const std::vector<std::int32_t> &actual) {
  if (expected.size() != actual.size())
    return testing::AssertionFailure()
           << actual.size() << " vertices labelled, expected " << expected.size();
  const auto differ = std::mismatch(expected.begin(), expected.end(), actual.begin());
  if (differ.first == expected.end())
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "vertex " << differ.first - expected.begin() << " of " << expected.size()
         << " is numbered " << *differ.second << ", expected " << *differ.first;
}

// The first line of `text`, without its end, and "..." when more follow.
inline std::string firstLineOf(const std::string &text) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos || end + 1 == text.size())
    return "'" + text.substr(0, end) + "'";
  return "'" + text.substr(0, end) + "' ...";
}

// Whether two texts agree; if not, names the first line that differs with both versions, so
// that a long report that differs reads in two lines.
inline testing::AssertionResult sameText(const char *what, const std::string &expected,
                                         const std::string &actual) {
  if (expected == actual)
    return testing::AssertionSuccess();
  std::size_t line = 1, at = 0;
  for (; at < expected.size() && at < actual.size() && expected[at] == actual[at]; ++at)
    line += expected[at] == '\n';
  const std::size_t start = expected.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
  const auto lineAt = [from](const std::string &text) {
    if (from >= text.size())
      return std::string("(nothing)");
    return "'" + text.substr(from, text.find('\n', from) - from) + "'";
  };
  return testing::AssertionFailure() << what << ", line " << line << ": " << lineAt(actual)
                                     << ", expected " << lineAt(expected);
}

// Runs `body` to completion on a new thread whose stack is `stackBytes`
// large, whatever limit the test process itself was started with.
template <class Body> void runOnStackOf(std::size_t stackBytes, Body body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
  pthread_t thread;
  auto start = [](void *arg) -> void * {
    (*static_cast<Body *>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, start, &body), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}
