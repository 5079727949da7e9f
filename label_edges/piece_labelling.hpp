// Labelling edges in pieces, each a Graph labelled by ConnectedComponent, joined in a forest.
#pragma once

#include "classes.hpp"
#include "edge_reader.hpp"
#include "failure.hpp"
#include "fields.hpp"
#include "memory.hpp"
#include "read_ahead.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace label_edges {

// The size of each of `components` components, where componentOf(v) is the component of each
// of `vertices` vertices.
template <class ComponentOf>
std::vector<std::int64_t> componentSizes(std::int32_t components, std::int32_t vertices,
                                         ComponentOf componentOf) {
  std::vector<std::int64_t> sizes(static_cast<std::size_t>(components));
  for (std::int32_t v = 0; v < vertices; ++v)
    ++sizes[static_cast<std::size_t>(componentOf(v))];
  return sizes;
}

// The sizes of the largest of `components` components, up to ten, largest first, where
// componentOf(v) is the component of each of `vertices` vertices.
template <class ComponentOf>
std::vector<std::int64_t> largestSizes(std::int32_t components, std::int32_t vertices,
                                       ComponentOf componentOf) {
  std::vector<std::int64_t> sizes = componentSizes(components, vertices, componentOf);
  const std::size_t shownSizes = std::min<std::size_t>(10, sizes.size());
  std::partial_sort(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(shownSizes),
                    sizes.end(), std::greater<>());
  sizes.resize(shownSizes);
  return sizes;
}

// The sizes that bound a labelling in pieces.
struct PieceSizes {
  // What a piece's edge may take at most while its graph is built and labelled: its pair (8
  // bytes), the constructor's scratch (8), two cells (64, as glibc gives 32 to each), their
  // copy for the search (9); and for the two trees it may touch, their vertices' heads (8),
  // the constructor's counts (4), the labelling's flags, numbers and stack (13), the copy's
  // firsts and rests (12) and the piece's roots (4), each twice.
  static constexpr std::uint64_t kBytesAPieceEdge = 8 + 8 + 64 + 9 + 2 * (8 + 4 + 13 + 12 + 4);
  // The most edges a piece holds, whatever the budget: few enough for a piece's graph and
  // search to stay in the caches, where larger pieces take longer an edge, and enough for the
  // fixed cost of a piece to be small against its edges.
  static constexpr std::uint64_t kPieceForCaches = std::uint64_t{1} << 16;
  // Edges read between two looks at the budget: the vertices they bring are few against the
  // small fixed overhead allowed past it.
  static constexpr std::int64_t kLookEvery = 1 << 12;
  static constexpr std::int64_t kLeastPiece = kLookEvery;
  // What a vertex's link in the forest takes.
  static constexpr std::uint64_t kBytesALink = 4;

  // Fails for a budget too small to label anything, the numbers and forest of a few vertices
  // and a piece of kLeastPiece edges, known before any input is read.
  static Outcome refusal(const Budget &budget) {
    const std::uint64_t least = kLeastPiece * kBytesAPieceEdge + (1u << 20);
    if (budget.bytes >= least)
      return std::nullopt;
    return Failure{"--memory " + shown(budget.given),
                   "too small; give at least " + mebibytes(least)};
  }
};

// Labels the edges read in pieces, whatever their number: each piece is built into a Graph by
// the edge-list constructor and labelled by ConnectedComponent, and what is kept between
// pieces is a forest whose trees are the components found so far. A piece's edges join the
// trees' roots: each of its ends stands for the root of its tree, so that the piece's graph has
// a vertex for each tree it touches, and its components join those trees. The numbering of
// vertices, and so of components, is that of one search over the whole graph.
template <class Numbers> class PieceLabelling : PieceSizes {
public:
  // Labels the edges read into `read`, numbered by `vertexNumbers`, within `budgetGiven` where
  // one is given: the reader stops when `read` is full, for makeRoom().
  PieceLabelling(const std::optional<Budget> &budgetGiven, Numbers &vertexNumbers, Edges &read)
      : budget(budgetGiven ? budgetGiven->bytes : UINT64_MAX),
        budgetShown(budgetGiven ? shown(budgetGiven->given) : ""), numbers(vertexNumbers),
        edges(read) {
    // The table by id may take a quarter of the budget, so that its ids moving to the hashed
    // table fit too; past that, ids are hashed. An id takes 4 bytes there, some 24 hashed.
    if (budgetGiven)
      numbers.capDense(budget / 16);
    handLargeBlocksBackWhenFreed();
    edges.limit = kLookEvery;
  }
  PieceLabelling(const PieceLabelling &) = delete;
  PieceLabelling &operator=(const PieceLabelling &) = delete;

  // Called when the edges read are full: labels the piece read so far when the next edges
  // would pass the budget or a piece's size, and makes room for more. Fails, with no place
  // given, when the vertices alone leave no room for a piece within the budget.
  Outcome makeRoom() {
    coverVertices();
    const std::uint64_t kept = keptBytes();
    if (kept + kLeastPiece * kBytesAPieceEdge > budget)
      return tooSmall(kept);
    const auto room = static_cast<std::int64_t>(
        std::min<std::uint64_t>((budget - kept) / kBytesAPieceEdge, kPieceForCaches));
    if (edges.count() + kLookEvery > room)
      labelPiece(room);
    if (edges.pairs.capacity() < 2 * static_cast<std::size_t>(room))
      edges.pairs.reserve(2 * static_cast<std::size_t>(room));
    edges.limit = edges.count() + std::min<std::int64_t>(kLookEvery, room - edges.count());
    return std::nullopt;
  }

  // Fails as makeRoom() would with `bytes` more held besides, as while vertices are numbered
  // outside the reading.
  Outcome roomFor(std::uint64_t bytes) const {
    const std::uint64_t uncovered = std::uint64_t(numbers.vertices()) - links.size();
    const std::uint64_t kept = keptBytes() + bytes + kBytesALink * uncovered;
    if (kept + kLeastPiece * kBytesAPieceEdge > budget)
      return tooSmall(kept);
    return std::nullopt;
  }

  // Once the input is read: fails as makeRoom() does where what it brought passes the budget.
  // Edges added after are not more of the input, which a size named for the whole input no
  // longer scales by.
  Outcome endReading() {
    knowInputRead(0, 0);
    return makeRoom();
  }

  // Labels the last piece and numbers the components; fails as makeRoom() does.
  Outcome finish() {
    if (Outcome failure = makeRoom())
      return failure;
    labelPiece(INT32_MAX);
    numberComponents();
    return std::nullopt;
  }

  // Labels the last piece, leaving the components unnumbered, for the forest to be sent
  // elsewhere (rootsOf()) rather than labelled here; fails as makeRoom() does.
  Outcome finishForest() {
    if (Outcome failure = makeRoom())
      return failure;
    labelPiece(INT32_MAX);
    return std::nullopt;
  }
  // After finishForest(): writes to `roots` the root of each of the `count` vertices from
  // `first` on, a vertex of its component that stands for it. Halves paths on the way.
  void rootsOf(std::int32_t first, std::int32_t count, std::int32_t *roots) {
    for (std::int32_t k = 0; k < count; ++k) {
      if (k + static_cast<std::int32_t>(kPairsAhead) < count)
        readAheadParentLinkOf(first + k + static_cast<std::int32_t>(kPairsAhead));
      roots[k] = rootOf(first + k);
    }
  }

  // Frees the forest and what the pieces held, once the labelling is taken elsewhere.
  void release() {
    decltype(links)().swap(links);
    std::vector<std::int32_t>().swap(pieceRoots);
    std::vector<std::int32_t>().swap(degrees);
    std::vector<std::int32_t>().swap(edges.pairs);
  }

  // Makes room in the forest for every vertex there will be, all numbered before any edge is
  // read, so that it never grows.
  void holdEveryVertex() {
    links.reserve(static_cast<std::size_t>(numbers.vertices()));
    linksHeld = true;
  }
  // Gives every vertex numbered so far its own tree, until an edge joins it to another.
  void coverVertices() {
    for (auto v = static_cast<std::int32_t>(links.size()); v < numbers.vertices(); ++v)
      links.push_back(v);
  }
  // Before finish(): joins the trees of v and w, which have trees (coverVertices()), straight in
  // the forest, for ends known to lie in one component, as another rank's forest tells it:
  // there is nothing left for a piece's search to find.
  void joinTrees(std::int32_t v, std::int32_t w) {
    const std::int32_t a = rootOf(v), b = rootOf(w);
    if (a != b)
      link(std::max(a, b)) = std::min(a, b);
  }

  // Of the input's `size` bytes (0: not known), at least `read` are read.
  void knowInputRead(std::uint64_t read, std::uint64_t size) {
    inputRead = read;
    inputSize = size;
  }

  std::int64_t edgeCount() const { return edgesBefore; }
  std::int32_t componentCount() const { return components; }
  // After finish(): the component of vertex v.
  std::int32_t componentOf(std::int32_t v) const {
    const std::int32_t up = link(v);
    return markOf(up < 0 ? up : link(up));
  }
  // Reads ahead v's link, where componentOf(v) and joinTrees(v, w) look first.
  [[gnu::always_inline]] void readAheadLinkOf(std::int32_t v) const {
    label_edges::readAhead(&links[static_cast<std::size_t>(v)]);
  }
  // Reads ahead the link of v's parent, where joinTrees(v, w) looks next: for v's own link
  // read ahead some time before.
  [[gnu::always_inline]] void readAheadParentLinkOf(std::int32_t v) const {
    const std::int32_t up = links[static_cast<std::size_t>(v)];
    if (up >= 0)
      label_edges::readAhead(&links[static_cast<std::size_t>(up)]);
  }
  // After finish(): the sizes of the largest components, up to ten, largest first.
  std::vector<std::int64_t> largest() const {
    return largestSizes(components, static_cast<std::int32_t>(links.size()),
                        [this](std::int32_t v) { return componentOf(v); });
  }

private:
  // How many pairs on the joins read ahead: enough for the cache misses of many to overlap.
  static constexpr std::size_t kPairsAhead = 16;

  const std::uint64_t budget; // UINT64_MAX where none is given
  const std::string budgetShown;
  Numbers &numbers;
  Edges &edges;
  // Invariant: every vertex numbered before the last makeRoom() has a link. Each tree of the
  // kept forest is a component found so far; a vertex's link is its parent there, or for a
  // root, the root itself, or a mark, -1 - n: n is the root's vertex in the graph of the piece
  // being labelled, or after finish() its component. A root's mark lies where finding the root
  // has just read, so it costs no cache miss of its own.
  VertexArray<std::int32_t> links;
  std::vector<std::int32_t> pieceRoots; // by vertex of the piece's graph, its root
  std::vector<std::int32_t> degrees;    // by vertex of the piece's graph, the ends naming it
  std::int64_t edgesBefore = 0;         // edges of the pieces labelled
  std::uint64_t heldByPieces = 0;       // the most the pieces took since the heap was trimmed
  std::int32_t components = 0;
  std::uint64_t inputRead = 0, inputSize = 0;
  bool linksHeld = false; // holdEveryVertex(): the forest does not grow

  // What is kept between pieces, and room for the next growth of one of its parts.
  std::uint64_t keptBytes() const {
    const std::uint64_t forest = kBytesALink * std::uint64_t{links.capacity()};
    return numbers.bytes() + forest + std::max(numbers.growthBytes(), linksHeld ? 0 : forest);
  }

  // What a budget too small for the vertices read so far should be, and, where the input's
  // size is known, what the whole input should need: the vertices growing as fast as the input
  // read, at most, so that one more run is enough.
  Failure tooSmall(std::uint64_t kept) const {
    std::string what =
        "--memory " + budgetShown + " is too small for the " + std::to_string(numbers.vertices()) +
        " vertices read so far; give at least " + mebibytes(kept + kLeastPiece * kBytesAPieceEdge);
    if (inputRead > 0 && inputRead < inputSize) {
      __extension__ using Wide = unsigned __int128;
      const auto whole = static_cast<std::uint64_t>(Wide{kept} * inputSize / inputRead);
      what +=
          ", or some " + mebibytes(whole + kLeastPiece * kBytesAPieceEdge) + " for the whole input";
    }
    return Failure{"", what, true};
  }

  std::int32_t &link(std::int32_t v) { return links[static_cast<std::size_t>(v)]; }
  std::int32_t link(std::int32_t v) const { return links[static_cast<std::size_t>(v)]; }
  static std::int32_t mark(std::int32_t n) { return -1 - n; }
  static std::int32_t markOf(std::int32_t link) { return -1 - link; }
  // Whether v, whose link is `up`, is a root.
  static bool isRoot(std::int32_t v, std::int32_t up) { return up < 0 || up == v; }

  // The root of v's tree; halves the path to it on the way, writing no link it leaves as it was.
  std::int32_t rootOf(std::int32_t v) {
    for (;;) {
      const std::int32_t up = link(v);
      if (isRoot(v, up))
        return v;
      const std::int32_t above = link(up);
      if (isRoot(up, above))
        return up;
      link(v) = above;
      v = above;
    }
  }

  // Labels the edges read since the last piece over the roots of the trees they touch, and
  // joins the trees each component of the piece touches under one root. `nextRoom` is the
  // largest piece to come, by which the heap is trimmed when the pieces held more.
  void labelPiece(std::int64_t nextRoom) {
    if (edges.count() == 0)
      return;
    const std::uint64_t pieceBytes = kBytesAPieceEdge * std::uint64_t(edges.count());
    std::vector<std::int32_t> &pairs = edges.pairs;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      readAheadRoots(pairs, i);
      const std::int32_t v = localVertexOf(pairs[i]), w = localVertexOf(pairs[i + 1]);
      if (v == w)
        continue; // within one tree already
      pairs[kept++] = v;
      pairs[kept++] = w;
    }
    kept = joinLeavesDirectly(kept);
    joinTreesOfEachComponent(static_cast<std::int32_t>(kept / 2));
    for (const std::int32_t root : pieceRoots)
      if (link(root) < 0)
        link(root) = root;
    pieceRoots.clear();
    edgesBefore += edges.count();
    pairs.clear();
    heldByPieces = std::max(heldByPieces, pieceBytes);
    // The freed cells stay with the allocator; where the pieces to come are smaller, they
    // must not stay resident besides.
    if (heldByPieces > kBytesAPieceEdge * std::uint64_t(nextRoom) + (std::uint64_t{8} << 20)) {
      std::vector<std::int32_t>().swap(pairs);
      std::vector<std::int32_t>().swap(pieceRoots);
      handBackFreeMemory();
      heldByPieces = 0;
    }
  }

  // Joins the tree of each vertex of the piece's graph that only one of the first `ends` ends
  // of its pairs names, a leaf, straight under its neighbour's root, and drops that pair: a
  // leaf's component is its neighbour's, so the graph of the rest has the same components
  // without it, and the leaf, alone there, joins nothing more. Where most of a piece's edges
  // bring new vertices, as lists of files by package do, little is left to build. Returns how
  // many ends are kept, first.
  std::size_t joinLeavesDirectly(std::size_t ends) {
    std::vector<std::int32_t> &pairs = edges.pairs;
    degrees.assign(pieceRoots.size(), 0);
    for (std::size_t end = 0; end < ends; ++end)
      ++degrees[static_cast<std::size_t>(pairs[end])];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ends; i += 2) {
      const auto v = static_cast<std::size_t>(pairs[i]), w = static_cast<std::size_t>(pairs[i + 1]);
      if (degrees[v] == 1) {
        link(pieceRoots[v]) = pieceRoots[w];
      } else if (degrees[w] == 1) {
        link(pieceRoots[w]) = pieceRoots[v];
      } else {
        pairs[kept++] = pairs[i];
        pairs[kept++] = pairs[i + 1];
      }
    }
    return kept;
  }

  // Labels the piece's graph, its first `pairCount` pairs between the piece's vertices, and
  // joins the trees of each of its components under the first one's root.
  void joinTreesOfEachComponent(std::int32_t pairCount) {
    Graph piece(static_cast<std::int32_t>(pieceRoots.size()), pairCount, edges.pairs.data());
    const ConnectedComponent cc(&piece, false);
    std::vector<std::int32_t> rootOfComponent(static_cast<std::size_t>(cc.getComponentCount()), -1);
    for (std::size_t local = 0; local < pieceRoots.size(); ++local) {
      std::int32_t &joined = rootOfComponent[static_cast<std::size_t>(
          cc.getComponentId(static_cast<std::int32_t>(local), false))];
      if (joined < 0)
        joined = pieceRoots[local];
      else
        link(pieceRoots[local]) = joined;
    }
  }

  // Before the pair at `i` is joined: reads ahead the links of the ends of the pair kPairsAhead
  // on, then, those being read by now, the links of their parents half as far on, which are
  // most often the roots. The pairs ahead are unchanged.
  [[gnu::always_inline]] void readAheadRoots(const std::vector<std::int32_t> &pairs,
                                             std::size_t i) const {
    if (const std::size_t far = i + 2 * kPairsAhead; far < pairs.size()) {
      readAheadLinkOf(pairs[far]);
      readAheadLinkOf(pairs[far + 1]);
    }
    if (const std::size_t near = i + kPairsAhead; near < pairs.size()) {
      readAheadParentLinkOf(pairs[near]);
      readAheadParentLinkOf(pairs[near + 1]);
    }
  }

  // The vertex of the piece's graph standing for v's tree, made when the piece first meets it.
  std::int32_t localVertexOf(std::int32_t v) {
    const std::int32_t root = rootOf(v);
    if (link(root) < 0)
      return markOf(link(root));
    const auto local = static_cast<std::int32_t>(pieceRoots.size());
    pieceRoots.push_back(root);
    link(root) = mark(local);
    return local;
  }

  // Numbers the trees as one search over the whole graph numbers components, by their lowest
  // vertex, and points every vertex straight at its root.
  void numberComponents() {
    for (std::size_t v = 0; v < links.size(); ++v) {
      const std::int32_t root = rootOf(static_cast<std::int32_t>(v));
      if (link(root) >= 0)
        link(root) = mark(components++);
      if (root != static_cast<std::int32_t>(v))
        links[v] = root;
    }
  }
};

} // namespace label_edges
