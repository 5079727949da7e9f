// Labels the connected components of a graph stored as one singly linked
// adjacency list per vertex, by depth-first search, and prints both the lists
// and the labelling.
//
// The classes can be taken into a program of one's own: include this file
// with CONNECTED_COMPONENTS_NO_MAIN defined, which leaves out the entry point
// (CMake's connected_components::classes defines it).

#if defined(_MSVC_LANG) ? _MSVC_LANG < 201703L : __cplusplus < 201703L
#error "main.cpp needs C++17 or later: compile it with -std=c++17"
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

// Helpers the classes' inline members call: inline functions in a named
// namespace, so that every file including this one names the same ones.
namespace connected_components_detail {

// Whether vid is one of vertexCount vertices. If not, writes
// "<prefix><vid> is out of bounds 0, <vertexCount-1>. Abort.".
inline bool checkVertexId(const char *prefix, std::int32_t vid, std::int32_t vertexCount) {
  if (vid >= 0 && vid < vertexCount)
    return true;
  std::cout << prefix << vid << " is out of bounds 0, " << std::int64_t{vertexCount} - 1
            << ". Abort." << std::endl;
  return false;
}

// How far apart two addresses lie, in bytes.
inline std::uintptr_t bytesApart(const void *a, const void *b) {
  const auto from = reinterpret_cast<std::uintptr_t>(a), to = reinterpret_cast<std::uintptr_t>(b);
  return from > to ? from - to : to - from;
}

// Asks the processor to bring the line holding `address` closer, to be read
// or, with forWriting, written. A hint: it never faults, whatever the address.
// Always inlined, as is every helper that only prefetches: GCC takes a function
// whose only effect is a prefetch for one without effects, and drops its calls.
[[gnu::always_inline]] inline void prefetchLine(const void *address, bool forWriting = false) {
#if defined(__GNUC__)
  if (forWriting)
    __builtin_prefetch(address, 1);
  else
    __builtin_prefetch(address, 0);
#else
  (void)address;
  (void)forWriting;
#endif
}

// Lists followed at once where they lie scattered, each a chain of cache misses: enough
// chains that a core keeps its misses in flight; more gained nothing (docs/performance.md,
// "Walks in turn").
constexpr unsigned kListsAtOnce = 32;

// Gives kListsAtOnce walks turns, round robin, until none is left with work: a busy walk goes
// on by step(walk), false once it is idle; an idle one is given work at once by take(walk),
// false once none is left (and from then on). A turn that ends on a prefetch has the others'
// turns to hide its miss.
template <class Walk, class Take, class Step>
void walkInTurn(Walk (&walks)[kListsAtOnce], Take take, Step step) {
  bool busy[kListsAtOnce];
  unsigned busyWalks = 0;
  for (unsigned w = 0; w < kListsAtOnce; ++w) {
    busy[w] = take(walks[w]);
    if (busy[w])
      ++busyWalks;
  }
  while (busyWalks > 0) {
    for (unsigned w = 0; w < kListsAtOnce; ++w) {
      if (!busy[w] || step(walks[w]))
        continue;
      busy[w] = take(walks[w]);
      if (!busy[w])
        --busyWalks;
    }
  }
}

} // namespace connected_components_detail

// One cell of an adjacency list.
class Node {
public:
  std::int32_t id; // the neighbour this cell stands for
  Node *next;      // the following cell of the same list; null in the last

  // The cell for vertex `vid`, not yet linked to any list.
  explicit Node(std::int32_t vid) : id(vid), next(nullptr) {}
};

// A graph of N vertices, numbered 0 to N-1, as one adjacency list per vertex.
class Graph {
public:
  // A graph of N vertices and no cells. A negative N is reported and taken as 0; a failed
  // allocation propagates.
  explicit Graph(std::int32_t N) : adj(nullptr), p_edgeCount(0), p_vertexCount(N) {
    if (N < 0) {
      std::cout << "Graph :: Graph: vertex count " << N << " is negative. Using 0." << std::endl;
      p_vertexCount = 0;
    }
    adj = new Node *[static_cast<std::size_t>(p_vertexCount)]();
  }

  // What Graph(N) then addEdge(edges[2i], edges[2i+1]) for each i < edgeCount gives, lines for
  // bad pairs included; a negative count, or a null list, is reported and adds nothing. Cells
  // are allocated in the order the lists are read and freed; while it runs it takes 4 bytes a
  // vertex and 4 a cell besides. A failed allocation propagates, leaking nothing.
  Graph(std::int32_t N, std::int32_t edgeCount, const std::int32_t *edges) : Graph(N) {
    if (edgeCount < 0) {
      std::cout << "Graph :: Graph: edge count " << edgeCount << " is negative. No edges added."
                << std::endl;
      return;
    }
    if (edges == nullptr && edgeCount > 0) {
      std::cout << "Graph :: Graph: edge list is null for " << edgeCount
                << " edges. No edges added." << std::endl;
      return;
    }
    addEdgeList(edgeCount, edges, [] {});
  }

  // What Graph(N, edges.size() / 2, edges.data()) gives, but the list is the graph's to free:
  // it is freed once its ids are placed, before the cells are made, so that the two are never
  // held at once, and left empty. An odd number of ids, or more than INT32_MAX pairs, is
  // reported and adds nothing, the list left as it is. A failed allocation propagates, leaking
  // nothing; the list is left as it was, unless the failure was a cell's.
  Graph(std::int32_t N, std::vector<std::int32_t> &&edges) : Graph(N) {
    if (edges.size() % 2 != 0) {
      std::cout << "Graph :: Graph: edge list holds an odd number of ids, " << edges.size()
                << ". No edges added." << std::endl;
      return;
    }
    if (edges.size() / 2 > std::size_t{INT32_MAX}) {
      std::cout << "Graph :: Graph: edge list holds " << edges.size() / 2 << " edges, more than "
                << INT32_MAX << ". No edges added." << std::endl;
      return;
    }
    const auto freeList = [&edges] { std::vector<std::int32_t>().swap(edges); };
    addEdgeList(static_cast<std::int32_t>(edges.size() / 2), edges.data(), freeList);
    freeList(); // where no cell was made
  }

  // Owns its cells and head array: copying would free them twice.
  Graph(const Graph &) = delete;
  Graph &operator=(const Graph &) = delete;

  // Frees every list, vertex 0 first, each from its head, then the heads.
  ~Graph() {
    clear();
    delete[] adj;
  }

  // The head of vid's live list (null when empty); the cells stay the graph's, and whoever
  // changes them must keep every list ending in null and every id a vertex. A bad id is
  // reported and gives null.
  Node *getAdjVertices(std::int32_t vid) const {
    if (!connected_components_detail::checkVertexId("Graph :: getAdjVertices: vertex ", vid,
                                                    p_vertexCount))
      return nullptr;
    return adj[vid];
  }

  std::int32_t vertexCount() const { return p_vertexCount; }

  // Writes the adjacency report: an empty line, a header, then a line per vertex listing its
  // cells head first, each id followed by ", ".
  void printAdj() const {
    std::cout << std::endl
              << "Adjacencies: All Vertices and their respective adj lists:" << std::endl;
    for (std::int32_t v = 0; v < p_vertexCount; ++v) {
      std::cout << v << ": ";
      if (adj[v] == nullptr)
        std::cout << "(no adjacencies for this vertex)";
      for (const Node *cell = adj[v]; cell != nullptr; cell = cell->next)
        std::cout << cell->id << ", ";
      std::cout << std::endl;
    }
  }

  // Adds edge v-w: a cell for w at the head of v's list, then one for v at w's (a self-loop
  // gives two). A bad id, or an edge count at INT32_MAX, is reported and changes nothing; so
  // does a failed allocation, which propagates.
  void addEdge(std::int32_t v, std::int32_t w) {
    if (!acceptEdge(v, w))
      return;
    auto toW = std::make_unique<Node>(w);
    auto toV = std::make_unique<Node>(v);
    pushCell(v, toW.release());
    pushCell(w, toV.release());
    ++p_edgeCount;
  }

  // Adds one cell for w at the head of v's list; the edge count stays. A bad id is reported
  // and changes nothing; so does a failed allocation, which propagates.
  void addAdj(std::int32_t v, std::int32_t w) {
    const char *prefix = "Graph :: addAdj: vertex ";
    if (!connected_components_detail::checkVertexId(prefix, v, p_vertexCount) ||
        !connected_components_detail::checkVertexId(prefix, w, p_vertexCount))
      return;
    pushCell(v, new Node(w));
  }

  // The undirected edges addEdge and the edge-list constructor added since the last clear.
  std::int32_t edgeCount() const { return p_edgeCount; }

  // The number of cells in v's list. A bad id is reported and gives 0; a list of more than
  // INT32_MAX cells is reported and gives -1.
  std::int32_t degree(std::int32_t v) const {
    if (!connected_components_detail::checkVertexId("Graph :: degree: vertex ", v, p_vertexCount))
      return 0;
    std::uint64_t cells = 0;
    for (const Node *cell = adj[v]; cell != nullptr; cell = cell->next)
      ++cells;
    if (cells > INT32_MAX) {
      std::cout << "Graph :: degree: vertex " << v << " has " << cells << " cells, more than "
                << INT32_MAX << ". Abort." << std::endl;
      return -1;
    }
    return static_cast<std::int32_t>(cells);
  }

  // Whether an operation may read ahead, with memory of its own where it can be had (on), or
  // must do the plain work alone (off). Results are the same; only the speed differs.
  enum class Lookahead { on, off };

  // Frees every cell, vertex 0's list first, each from its head; every list is then empty and
  // the edge count 0. Allocates nothing and throws nothing; look-ahead changes only the speed.
  void clear(Lookahead lookahead = Lookahead::on) { freeEveryCell(lookahead); }

  // Whether following the lists where they lie would wait on memory: a sample of them finds
  // many cells far from the next cell of their list, or from the head of the list they name.
  // Reads at most 65,536 cells and changes nothing.
  bool cellsLieScattered() const { return sampleLists().showsScatter(); }

private:
  // Invariants: adj holds p_vertexCount heads, null for an empty list; every
  // cell is a separate heap object reachable from exactly one head, every list
  // ends in a null `next`, and every cell's id lies in 0 to p_vertexCount-1.
  Node **adj;
  std::int32_t p_edgeCount;   // undirected edges added, 0 to INT32_MAX
  std::int32_t p_vertexCount; // fixed at construction, never negative

  bool isVertex(std::int32_t vid) const { return vid >= 0 && vid < p_vertexCount; }

  // Adds the edgeCount (0 or more) pairs at `edges` as the edge-list constructors promise;
  // releaseList() is called once their ids are placed, before the first cell is made, and
  // nothing reads the list after it.
  template <class ReleaseList>
  void addEdgeList(std::int32_t edgeCount, const std::int32_t *edges, ReleaseList releaseList) {
    if (edgeCount == 0)
      return;
    // Counts and positions of cells: a graph of at most INT32_MAX edges has at most
    // 2 * INT32_MAX cells, which this type holds.
    using CellIndex = std::uint32_t;
    static_assert(2u * INT32_MAX <= UINT32_MAX, "CellIndex holds every cell of a graph");
    // One array of N + 1 serves three roles in turn, each under its own name.
    const auto vertices = static_cast<std::size_t>(p_vertexCount);
    const std::unique_ptr<CellIndex[]> positions(new CellIndex[vertices + 1]());
    // First, cellsOf[v] counts v's cells.
    CellIndex *const cellsOf = positions.get();
    std::int32_t accepted = 0;
    for (std::int64_t i = 0; i < edgeCount; ++i) {
      countAhead(edges, edgeCount, i, cellsOf);
      const std::int32_t v = edges[2 * i], w = edges[2 * i + 1];
      if (isVertex(v) && isVertex(w)) {
        ++cellsOf[v];
        ++cellsOf[w];
        ++accepted;
      } else {
        reportRefusedEdge(v, w);
      }
    }
    if (accepted == 0)
      return;
    // Then listEnd[v] is where v's ids end in `neighbours`; listEnd[N] is the number of cells.
    CellIndex *const listEnd = positions.get();
    CellIndex cells = 0;
    for (std::size_t v = 0; v < vertices; ++v) {
      cells += cellsOf[v];
      listEnd[v] = cells;
    }
    listEnd[vertices] = cells;
    // Each list's ids are placed from its end back, head first as addEdge would leave them:
    // it puts the latest cell at the head. Once all are placed, listBegin[v] is where v's ids
    // begin, so that they lie from listBegin[v] up to listBegin[v + 1].
    CellIndex *const listBegin = positions.get();
    const std::unique_ptr<std::int32_t[]> ownedNeighbours(new std::int32_t[cells]);
    std::int32_t *const neighbours = ownedNeighbours.get();
    if (cells < kStagedFromCells || !placeByRanges(edges, edgeCount, listEnd, neighbours, cells)) {
      for (std::int64_t i = 0; i < edgeCount; ++i) {
        placeAhead(edges, edgeCount, i, listEnd, neighbours);
        const std::int32_t v = edges[2 * i], w = edges[2 * i + 1];
        if (isVertex(v) && isVertex(w)) {
          --listEnd[v];
          neighbours[listEnd[v]] = w;
          --listEnd[w];
          neighbours[listEnd[w]] = v;
        }
      }
    }
    releaseList();
    // Every cell is linked as soon as it exists, so that a failed
    // allocation leaves ~Graph every cell to free.
    for (std::size_t v = 0; v < vertices; ++v) {
      Node **link = &adj[v];
      for (CellIndex at = listBegin[v]; at < listBegin[v + 1]; ++at, link = &(*link)->next)
        *link = new Node(neighbours[at]);
    }
    p_edgeCount = accepted;
  }

  // Links `cell`, which no list holds, in at the head of vertex `v`'s list.
  void pushCell(std::int32_t v, Node *cell) {
    assert(isVertex(v) && cell != nullptr && isVertex(cell->id));
    cell->next = adj[v];
    adj[v] = cell;
  }

  // Whether addEdge(v, w) may add its edge: both ids valid and the edge count
  // below its largest value. If not, writes the line for the first fault.
  bool acceptEdge(std::int32_t v, std::int32_t w) const {
    if (isVertex(v) && isVertex(w) && p_edgeCount < INT32_MAX)
      return true;
    reportRefusedEdge(v, w);
    return false;
  }

  // Writes the line for the first reason addEdge(v, w) is refused.
  void reportRefusedEdge(std::int32_t v, std::int32_t w) const {
    const char *prefix = "Graph :: addEdge: vertex ";
    if (connected_components_detail::checkVertexId(prefix, v, p_vertexCount) &&
        connected_components_detail::checkVertexId(prefix, w, p_vertexCount))
      std::cout << "Graph :: addEdge: edge count is at its largest, " << INT32_MAX << ". Abort."
                << std::endl;
  }

  // Empties the first list with cells from vertex v on, moving v to it;
  // returns its head, or null (v = p_vertexCount) when there is none.
  Node *takeNextList(std::int32_t &v) {
    while (v < p_vertexCount && adj[v] == nullptr)
      ++v;
    if (v == p_vertexCount)
      return nullptr;
    Node *head = adj[v];
    adj[v] = nullptr;
    return head;
  }

  // What a teardown reads ahead of its frees: nothing, the first two cells of the lists to
  // come, or every cell, found through hints written beforehand.
  enum class FreeAhead { nothing, heads, hints };

  // Frees the lists in order, each from its head. With look-ahead, a sample of the lists
  // chooses what to read ahead; with hints, every cell's id is first given one.
  void freeEveryCell(Lookahead lookahead) {
    const FreeAhead ahead =
        lookahead == Lookahead::on ? sampleLists().freeAhead() : FreeAhead::nothing;
    if (ahead == FreeAhead::hints)
      writeTeardownHints();
    std::int32_t v = 0;
    for (Node *cell = takeNextList(v); cell != nullptr;) {
      Node *next = cell->next;
      if (next == nullptr) {
        ++v;
        next = takeNextList(v);
        if (ahead == FreeAhead::heads)
          prefetchListsAhead(v);
      }
      if (ahead == FreeAhead::hints)
        prefetchHinted(cell);
      delete cell;
      cell = next;
    }
    p_edgeCount = 0;
  }

  // The speed machinery: none of it changes a result.

  // The edge-list constructors count and place each pair's two cells at places the pairs
  // scatter over their arrays, a cache miss each on a large graph. Reading ahead the pairs
  // kPairsAhead on lets the misses of many pairs overlap.
  static constexpr std::int64_t kPairsAhead = 16;
  // Before pair i is counted: reads ahead the counts of pair i + kPairsAhead's ends.
  [[gnu::always_inline]] void countAhead(const std::int32_t *edges, std::int64_t edgeCount,
                                         std::int64_t i, const std::uint32_t *cellsOf) const {
    if (i + kPairsAhead >= edgeCount)
      return;
    for (const std::int32_t end : {edges[2 * (i + kPairsAhead)], edges[2 * (i + kPairsAhead) + 1]})
      if (isVertex(end))
        connected_components_detail::prefetchLine(&cellsOf[end], true);
  }
  // Before pair i is placed: reads ahead the list ends of pair i + 2 * kPairsAhead's ends,
  // then, those being read by now, where pair i + kPairsAhead's ids will about go.
  [[gnu::always_inline]] void placeAhead(const std::int32_t *edges, std::int64_t edgeCount,
                                         std::int64_t i, const std::uint32_t *listEnd,
                                         const std::int32_t *neighbours) const {
    if (i + 2 * kPairsAhead < edgeCount)
      for (const std::int32_t end :
           {edges[2 * (i + 2 * kPairsAhead)], edges[2 * (i + 2 * kPairsAhead) + 1]})
        if (isVertex(end))
          connected_components_detail::prefetchLine(&listEnd[end]);
    if (i + kPairsAhead < edgeCount)
      for (const std::int32_t end :
           {edges[2 * (i + kPairsAhead)], edges[2 * (i + kPairsAhead) + 1]})
        if (isVertex(end) && listEnd[end] > 0)
          connected_components_detail::prefetchLine(&neighbours[listEnd[end] - 1], true);
  }

  // Placing pairs one by one writes each id far from the last once the places outgrow the
  // caches. From kStagedFromCells cells on, where the memory can be had, the ids are placed in
  // two passes that each write in order instead: the first copies every cell, with its list,
  // to the part of a staging array kept for its list's range of vertices, in pair order; the
  // second places the cells range by range, each range's list ends and places together in the
  // caches. A range holds about kCellsARange cells.
  static constexpr std::uint32_t kStagedFromCells = std::uint32_t{1} << 26;
  static constexpr std::uint64_t kCellsARange = std::uint64_t{1} << 16;

  // Places the `cells` ids of the accepted pairs as the loop in addEdgeList does, given each
  // list's end in listEnd; false, placing nothing, when the staging array cannot be had.
  bool placeByRanges(const std::int32_t *edges, std::int64_t edgeCount, std::uint32_t *listEnd,
                     std::int32_t *neighbours, std::uint32_t cells) const {
    struct StagedCell {
      std::int32_t list, id;
    };
    const std::unique_ptr<StagedCell[]> staged(new (std::nothrow) StagedCell[cells]);
    if (staged == nullptr)
      return false;
    // Range r holds the vertices from r << shift up to (r + 1) << shift.
    const auto vertices = static_cast<std::uint64_t>(p_vertexCount);
    unsigned shift = 0;
    while ((std::uint64_t{cells} << shift) < kCellsARange * vertices)
      ++shift;
    const std::size_t ranges = static_cast<std::size_t>(((vertices - 1) >> shift) + 1);
    // stagedEnd[r] is where range r's next staged cell goes: its part begins where the lists
    // before its first vertex end.
    std::vector<std::uint32_t> stagedEnd(ranges);
    for (std::size_t r = 1; r < ranges; ++r)
      stagedEnd[r] = listEnd[(r << shift) - 1];
    const auto rangeOf = [shift](std::int32_t v) { return static_cast<std::size_t>(v) >> shift; };
    for (std::int64_t i = 0; i < edgeCount; ++i) {
      const std::int32_t v = edges[2 * i], w = edges[2 * i + 1];
      if (isVertex(v) && isVertex(w)) {
        staged[stagedEnd[rangeOf(v)]++] = {v, w};
        staged[stagedEnd[rangeOf(w)]++] = {w, v};
      }
    }
    for (std::uint32_t at = 0; at < cells; ++at)
      neighbours[--listEnd[staged[at].list]] = staged[at].id;
    return true;
  }

  // What up to kCellsEach cells of each of kLists lists spread over the vertices show of where
  // the cells lie (docs/performance.md, "The sample").
  struct ListSample {
    // Enough lists, spread evenly, to meet each kind a graph has.
    static constexpr std::int64_t kLists = 64;
    // Enough of a long list to see how it runs; the sample reads at most 65,536 cells.
    static constexpr std::int64_t kCellsEach = 1024;
    // Cells further apart than a page share no line and rarely a page-table entry.
    static constexpr std::uintptr_t kFarBytes = 4096;
    // Past 1 in 16 cells far from the next, following a list waits on memory often enough that
    // reading ahead pays for its own pass.
    static constexpr std::int64_t kScatteredOneIn = 16;
    // A search enters each list with cells once, from a cell naming it. Past one entry finding
    // its head far from that cell in every 64 cells read, the search waits on memory often
    // enough that the copy, which reads the heads in order, pays for its own pass.
    static constexpr std::int64_t kFarHeadsOneIn = 64;

    std::int64_t cells = 0, listsWithCells = 0;
    std::int64_t farNext = 0;        // cells lying far from the next cell of their list
    std::int64_t farAfterSecond = 0; // of those, the ones from a list's second cell on
    std::int64_t farHeads = 0;       // cells lying far from the head of the list they name

    bool scattered() const { return kScatteredOneIn * farNext > cells; }
    // Far heads met per cell read: a share farHeads / cells of the lists' entries, one entry
    // for every list with cells, listsWithCells / cells of the cells read.
    bool headsLieFar() const { return kFarHeadsOneIn * farHeads * listsWithCells > cells * cells; }
    bool showsScatter() const { return scattered() || headsLieFar(); }
    // Reading the lists' first two cells ahead suffices unless the rest lie scattered too.
    FreeAhead freeAhead() const {
      if (!scattered())
        return FreeAhead::nothing;
      return kScatteredOneIn * farAfterSecond > cells ? FreeAhead::hints : FreeAhead::heads;
    }
  };

  // Reads the sample; stops once the lists are plainly scattered throughout.
  ListSample sampleLists() const {
    const auto far = [](const Node *a, const Node *b) {
      return connected_components_detail::bytesApart(a, b) > ListSample::kFarBytes;
    };
    const std::int64_t lists = std::min<std::int64_t>(ListSample::kLists, p_vertexCount);
    ListSample sample;
    for (std::int64_t i = 0; i < lists; ++i) {
      const Node *cell = adj[i * p_vertexCount / lists];
      sample.listsWithCells += cell != nullptr;
      for (std::int64_t k = 0; cell != nullptr && k < ListSample::kCellsEach;
           cell = cell->next, ++k) {
        ++sample.cells;
        const bool farFromNext = cell->next != nullptr && far(cell, cell->next);
        sample.farNext += farFromNext;
        sample.farAfterSecond += k > 0 && farFromNext;
        const Node *head = adj[cell->id];
        sample.farHeads += head != nullptr && far(cell, head);
      }
      if (sample.cells >= ListSample::kCellsEach && sample.freeAhead() == FreeAhead::hints)
        break;
    }
    return sample;
  }

  // As the frees reach vertex v's list: prefetches the head of the list kHeadsAhead vertices
  // on, and the second cell of the one half as far on, whose head was prefetched before. Lists
  // of one or two cells, freed right after one another, then find every cell on its way
  // (docs/performance.md, "Reading the heads ahead").
  [[gnu::always_inline]] void prefetchListsAhead(std::int32_t v) const {
    // As many lists ahead as frees go by while a head comes from memory.
    constexpr std::int32_t kHeadsAhead = 16;
    if (v < p_vertexCount - kHeadsAhead)
      connected_components_detail::prefetchLine(adj[v + kHeadsAhead], true);
    if (v < p_vertexCount - kHeadsAhead / 2 && adj[v + kHeadsAhead / 2] != nullptr)
      connected_components_detail::prefetchLine(adj[v + kHeadsAhead / 2]->next, true);
  }

  // Following a scattered list is a chain of cache misses, one cell at a time. Before such
  // lists are freed, walks over many lists at once write into each cell's id, dead by then,
  // where the cell freed kHintDistance cells after it lies, so that the frees prefetch far
  // enough ahead for the misses of many cells to overlap. Allocates nothing
  // (docs/performance.md, "The hint pass").
  class TeardownHints {
  public:
    // Gives every cell of g its hint, or 0, in place of its id: only for a graph whose cells
    // are freed next. The lists' links stay as they are.
    static void writeHints(Graph &g) { TeardownHints(g).walkEveryChunk(); }

    // Prefetches the cell `cell`'s hint names, and the word past it that the allocator's free
    // reads; nothing when it holds none. Only prefetched, so never a fault.
    [[gnu::always_inline]] static void prefetchHinted(const Node *cell) {
      // glibc's free reads the size word of the chunk after the one it frees.
      constexpr std::uintptr_t kSizeWordPast = sizeof(Node) + 8;
      if (cell->id == 0)
        return;
      const std::uintptr_t target = reinterpret_cast<std::uintptr_t>(cell) +
                                    static_cast<std::uintptr_t>(std::intptr_t{cell->id}) * kStep;
      // NOLINTBEGIN(performance-no-int-to-ptr)
      connected_components_detail::prefetchLine(reinterpret_cast<const void *>(target), true);
      connected_components_detail::prefetchLine(
          reinterpret_cast<const void *>(target + kSizeWordPast), true);
      // NOLINTEND(performance-no-int-to-ptr)
    }

  private:
    // A walk's share of the lists at a time: consecutive vertices, so that its frees come in
    // order, and small enough that walks handed chunks in turn stay busy where the longest
    // lists lie together.
    static constexpr std::int32_t kChunkLists = 256;
    // Frees between a cell's prefetch and its free: as many as go by while it comes from memory.
    static constexpr unsigned kHintDistance = 16;
    // An id holds a hint as the distance to the cell it names, in steps of alignof(Node), by
    // which any two cells' addresses differ; 0 when there is none.
    static constexpr std::uintptr_t kStep = alignof(Node);

    // Invariant: `at` is a cell of vertex's list, vertex < chunkEnd; trail[i % kHintDistance] is
    // the chunk's i-th cell for the last kHintDistance values of i up to `steps`, and every cell
    // of the chunk before those holds its hint.
    struct Walk {
      std::int32_t vertex = 0, chunkEnd = 0;
      Node *at = nullptr;
      std::uint64_t steps = 0;
      Node *trail[kHintDistance] = {};
    };
    Node *const *heads;
    const std::int32_t vertexCount;
    std::int32_t nextChunk = 0; // the first vertex no walk has taken

    explicit TeardownHints(const Graph &g) : heads(g.adj), vertexCount(g.p_vertexCount) {}

    void walkEveryChunk() {
      Walk walks[connected_components_detail::kListsAtOnce];
      connected_components_detail::walkInTurn(
          walks, [this](Walk &walk) { return takeChunk(walk); },
          [this](Walk &walk) { return step(walk); });
    }

    // Stores in `cell`'s id where `target` lies, or 0 when that does not fit.
    static void writeHint(Node *cell, const Node *target) {
      const std::uintptr_t steps = connected_components_detail::bytesApart(cell, target) / kStep;
      const bool ahead = std::less<const Node *>()(cell, target);
      if (steps > INT32_MAX)
        cell->id = 0;
      else
        cell->id = ahead ? std::int32_t(steps) : -std::int32_t(steps);
    }

    // Moves `walk` to the first cell of the next list with cells in its chunk, prefetching the
    // head of the list after it, which a short list soon reaches; false when the chunk has
    // none left.
    bool enterNextList(Walk &walk) const {
      while (walk.vertex < walk.chunkEnd && heads[walk.vertex] == nullptr)
        ++walk.vertex;
      if (walk.vertex == walk.chunkEnd)
        return false;
      walk.at = heads[walk.vertex];
      if (walk.vertex + 1 < walk.chunkEnd)
        connected_components_detail::prefetchLine(heads[walk.vertex + 1], true);
      return true;
    }

    // Gives `walk` the next chunk holding a cell, at its first cell; false when none is left.
    bool takeChunk(Walk &walk) {
      while (nextChunk < vertexCount) {
        walk.vertex = nextChunk;
        walk.chunkEnd = std::int32_t(
            std::min<std::int64_t>(std::int64_t{nextChunk} + kChunkLists, vertexCount));
        nextChunk = walk.chunkEnd;
        if (enterNextList(walk)) {
          walk.steps = 0;
          walk.trail[0] = walk.at;
          connected_components_detail::prefetchLine(walk.at, true);
          return true;
        }
      }
      return false;
    }

    // Moves `walk` one cell on in its chunk, hinting the cell kHintDistance back; at the end of
    // the chunk its last cells get 0, and it returns false.
    bool step(Walk &walk) {
      Node *reached = walk.at->next;
      if (reached == nullptr) {
        ++walk.vertex;
        reached = enterNextList(walk) ? walk.at : nullptr;
      }
      if (reached == nullptr) {
        const std::uint64_t unhinted = std::min<std::uint64_t>(walk.steps + 1, kHintDistance);
        for (std::uint64_t i = walk.steps + 1 - unhinted; i <= walk.steps; ++i)
          walk.trail[i % kHintDistance]->id = 0;
        return false;
      }
      ++walk.steps;
      Node *&slot = walk.trail[walk.steps % kHintDistance];
      if (walk.steps >= kHintDistance)
        writeHint(slot, reached);
      slot = reached;
      walk.at = reached;
      connected_components_detail::prefetchLine(reached, true);
      return true;
    }
  };

  void writeTeardownHints() { TeardownHints::writeHints(*this); }
  [[gnu::always_inline]] static void prefetchHinted(const Node *cell) {
    TeardownHints::prefetchHinted(cell);
  }
};

// The connected components of a borrowed graph, labelled by depth-first
// search when the object is constructed.
class ConnectedComponent {
public:
  // Labels every vertex of g, which must outlive this object; a null g is reported and taken
  // as no vertices. Keeps 5 bytes a vertex and searches on a stack of 8; failing those
  // propagates, changing nothing. With look-ahead on it may also copy the lists, where that
  // pays and the memory can be had, and labels the same without the copy otherwise.
  ConnectedComponent(Graph *g, bool debug, Graph::Lookahead lookahead = Graph::Lookahead::on)
      : N(0), wasVisited(nullptr), componentCount(0), compId(nullptr), graph(g) {
    if (g == nullptr)
      std::cout << "ConnectedComponent :: ConnectedComponent: graph is null. Using 0 vertices."
                << std::endl;
    else
      N = g->vertexCount();
    // Owned here until the labelling is done, so that a failure frees them. Everything the
    // labelling needs is had before the copy, which may do without.
    std::unique_ptr<bool[]> visited(new bool[static_cast<std::size_t>(N)]);
    std::unique_ptr<std::int32_t[]> ids(new std::int32_t[static_cast<std::size_t>(N)]);
    const auto stack = newSearchStack();
    wasVisited = visited.get();
    compId = ids.get();
    init();
    labelEveryVertex(debug, lookahead, stack.get());
    visited.release();
    ids.release();
  }

  // Owns its arrays: copying would free them twice.
  ConnectedComponent(const ConnectedComponent &) = delete;
  ConnectedComponent &operator=(const ConnectedComponent &) = delete;

  // Frees the arrays; the graph is left alone.
  ~ConnectedComponent() {
    delete[] wasVisited;
    delete[] compId;
  }

  // Returns to the unlabelled state: count 0, no vertex visited, every number -1.
  void init() {
    componentCount = 0;
    for (std::int32_t v = 0; v < N; ++v) {
      wasVisited[v] = false;
      compId[v] = -1;
    }
  }

  // Gives vid and the unvisited vertices it reaches in g's own lists the number
  // componentCount, unchanged; debug first writes a trace line. A bad vid, or a g null or
  // larger than N, is reported and changes nothing; the stack (8 bytes a vertex) may throw.
  void dfsCC(Graph *g, std::int32_t vid, bool debug) {
    if (debug)
      traceRoot(vid);
    if (!connected_components_detail::checkVertexId("dfsCC(): vertex ", vid, N))
      return;
    if (g == nullptr) {
      std::cout << "dfsCC(): graph is null. Abort." << std::endl;
      return;
    }
    if (g->vertexCount() > N) {
      std::cout << "dfsCC(): graph has " << g->vertexCount() << " vertices, more than " << N
                << ". Abort." << std::endl;
      return;
    }
    searchOwnLists(*g, vid);
  }

  // Writes the component report: the count, a rule, then "(v : number)" for every vertex.
  void printComponents() const {
    std::cout << componentCount << " Components ( vertex id:component id)" << std::endl;
    std::cout << "--------------------------------------------" << std::endl;
    for (std::int32_t v = 0; v < N; ++v)
      std::cout << "(" << v << " : " << compId[v] << ")" << std::endl;
  }

  // Whether v and w are labelled with the same number. A bad id is reported and gives false.
  bool isConnectedComponent(std::int32_t v, std::int32_t w, bool debug) const {
    if (debug)
      std::cout << "isConnectedComponent(): checking vertices " << v << " and " << w << std::endl;
    const char *prefix = "ConnectedComponent :: isConnectedComponent: vertex ";
    if (!connected_components_detail::checkVertexId(prefix, v, N) ||
        !connected_components_detail::checkVertexId(prefix, w, N))
      return false;
    return compId[v] >= 0 && compId[v] == compId[w];
  }

  // v's component number (-1 while unlabelled). A bad id is reported and gives -1.
  std::int32_t getComponentId(std::int32_t v, bool debug) const {
    if (debug)
      std::cout << "getComponentId(): checking component of vid = " << v << std::endl;
    if (!connected_components_detail::checkVertexId("ConnectedComponent :: getComponentId: vertex ",
                                                    v, N))
      return -1;
    return compId[v];
  }

  std::int32_t getComponentCount() const { return componentCount; }

private:
  // Invariants: wasVisited and compId each hold N elements and are owned;
  // graph is borrowed and outlives this object; compId[v] is -1 exactly
  // while wasVisited[v] is false.
  // - After construction the graph is labelled: every vertex is visited,
  //   every compId lies in 0 to componentCount-1 and each number is used.
  // - After init() no vertex is visited, every compId is -1 and the count
  //   is 0.
  // - A direct dfsCC gives its vertex, visited or not, and the unvisited
  //   vertices it reaches the number componentCount, which it leaves as it
  //   is: afterwards compIds lie in -1 to componentCount.
  std::int32_t N;
  bool *wasVisited;
  std::int32_t componentCount;
  std::int32_t *compId;
  Graph *graph;

  void traceRoot(std::int32_t vid) const {
    std::cout << "dfs(): checking components for vid = " << vid << std::endl;
  }

  // One level of the search's stack: where the search is in a list it has not finished, a cell
  // of the graph's own lists or a slot of their copy, whichever it searches; each kind of
  // lists reads and writes its own member, through its cursorIn().
  union Level {
    const Node *cell;
    const std::int32_t *slot;
  };

  // Where a search finds a vertex's list: its first id, negative when the list is empty, and
  // a cursor to the cells after the first, null when there are none. A search looks at the
  // first at once and comes back for the rest.
  template <class Cursor> struct ListStart {
    std::int32_t first;
    Cursor rest;
  };

  // The graph's own lists, read where they lie; a cursor is a cell. A search over them reads
  // ahead where `readsAhead`.
  struct GraphLists {
    const Graph *graph; // at most N vertices; null only when N is 0, never read then
    bool readsAhead;
    using Cursor = const Node *;
    ListStart<Cursor> start(std::int32_t vid) const {
      const Node *head = graph->getAdjVertices(vid);
      if (head == nullptr)
        return {-1, nullptr};
      return {head->id, head->next};
    }
    static Cursor next(Cursor cell) { return cell->next; }
    static std::int32_t id(Cursor cell) { return cell->id; }
    static Cursor &cursorIn(Level &level) { return level.cell; }
  };

  // A search's stack: N levels, enough for any search of at most N vertices.
  std::unique_ptr<Level[]> newSearchStack() const {
    return std::unique_ptr<Level[]>(new Level[static_cast<std::size_t>(N)]);
  }

  // The search from vid over g's own lists, on a stack of its own.
  void searchOwnLists(const Graph &g, std::int32_t vid) {
    search(GraphLists{&g, false}, vid, newSearchStack().get());
  }

  // Searches from every vertex not yet reached, in increasing order, one component each, over
  // `lists`: the graph's own, or a copy. The stack has N levels.
  template <class Lists> void searchFromEveryRoot(const Lists &lists, Level *stack, bool debug) {
    for (std::int32_t vid = 0; vid < N; ++vid) {
      if (!wasVisited[vid]) {
        if (debug)
          traceRoot(vid);
        search(lists, vid, stack);
        ++componentCount;
      }
    }
  }

  // Marks `vid` as part of the component under search.
  void enter(std::int32_t vid) {
    assert(vid >= 0 && vid < N);
    wasVisited[vid] = true;
    compId[vid] = componentCount;
  }

  // The search from vid over the lists of a graph of at most N vertices, on a stack of N
  // levels. Cells are followed in list order, each to its full depth before the next, as a
  // recursive search would: a vertex entered looks at its first cell at once and leaves the
  // rest of its list on the stack, to come back to once that neighbour is done. Its levels are
  // distinct vertices, so N are enough.
  template <class Lists> void search(const Lists &lists, std::int32_t vid, Level *stack) {
    assert(vid >= 0 && vid < N && stack != nullptr);
    std::int32_t depth = 0;
    for (std::int32_t entering = vid; entering >= 0;) {
      enter(entering);
      const ListStart<typename Lists::Cursor> list = lists.start(entering);
      if (list.rest != nullptr) {
        assert(depth < N);
        Lists::cursorIn(stack[depth++]) = list.rest;
      }
      if (list.first >= 0 && !wasVisited[list.first])
        entering = list.first;
      else
        entering = nextToEnter(lists, stack, depth);
    }
  }

  // Looks at the deepest level's cells in order until one names a vertex not yet entered,
  // which it returns with the level moved past that cell; a level whose cells are all looked
  // at is finished. -1 once none is left. The cursor stays in a local while a level is read
  // and goes back to the stack only when the search leaves the level.
  template <class Lists>
  std::int32_t nextToEnter(const Lists &lists, Level *stack, std::int32_t &depth) const {
    using Cursor = typename Lists::Cursor;
    while (depth > 0) {
      for (Cursor at = Lists::cursorIn(stack[depth - 1]);;) {
        const std::int32_t neighbour = Lists::id(at);
        const Cursor rest = lists.next(at);
        if (!wasVisited[neighbour]) {
          if (rest != nullptr)
            Lists::cursorIn(stack[depth - 1]) = rest;
          else
            leaveLevel(lists, stack, depth);
          return neighbour;
        }
        if (rest == nullptr) {
          leaveLevel(lists, stack, depth);
          break;
        }
        at = rest;
      }
    }
    return -1;
  }

  // The speed machinery: none of it changes a result.

  // Finishes the deepest level and, where `lists` read ahead, prefetches where the level
  // kLevelsAhead below it stands: a search going back through levels whose lists are all
  // visited reads them one after another, each far from the last, and this keeps the misses
  // of several in flight.
  template <class Lists>
  [[gnu::always_inline]] static void leaveLevel(const Lists &lists, Level *stack,
                                                std::int32_t &depth) {
    --depth;
    if (lists.readsAhead && depth > kLevelsAhead)
      connected_components_detail::prefetchLine(Lists::cursorIn(stack[depth - 1 - kLevelsAhead]));
  }
  static constexpr std::int32_t kLevelsAhead = 8;

  // Ids appended in order to a chain of blocks it owns, for a reader to follow from any slot
  // with following(). Invariant: every block but the last is full up to its last kLinkSlots
  // slots, which hold kContinued and the next block's address; each block has
  // blockSlots(slots of the blocks before it) slots.
  class BlockChain {
  public:
    BlockChain() = default;
    BlockChain(const BlockChain &) = delete;
    BlockChain &operator=(const BlockChain &) = delete;
    ~BlockChain() {
      std::size_t before = 0;
      for (std::int32_t *block = first; block != nullptr;) {
        const std::size_t slots = blockSlots(before);
        std::int32_t *following = nullptr;
        if (block != last)
          std::memcpy(&following, block + slots - kLinkSlots + 1, sizeof following);
        delete[] block;
        before += slots;
        block = following;
      }
    }

    // Appends a non-negative id, or a negative marker that no id can be, and returns where it
    // lies; null, changing nothing, when a new block is needed and cannot be had.
    std::int32_t *append(std::int32_t value) {
      if (last == nullptr || used == lastSlots - kLinkSlots) {
        const std::size_t slots = blockSlots(slotsBefore + lastSlots);
        auto *block = new (std::nothrow) std::int32_t[slots];
        if (block == nullptr)
          return nullptr;
        if (last == nullptr) {
          first = block;
        } else {
          last[lastSlots - kLinkSlots] = kContinued;
          std::memcpy(last + lastSlots - kLinkSlots + 1, &block, sizeof block);
          slotsBefore += lastSlots;
        }
        last = block;
        lastSlots = slots;
        used = 0;
      }
      last[used] = value;
      return last + used++;
    }

    // The slot appended after the one at `at`.
    static const std::int32_t *following(const std::int32_t *at) {
      ++at;
      if (*at == kContinued)
        std::memcpy(&at, at + 1, sizeof at);
      return at;
    }

  private:
    static constexpr std::int32_t kContinued = -2;
    static constexpr std::size_t kAddressBytes = sizeof(std::int32_t *);
    static constexpr std::size_t kLinkSlots = 1 + kAddressBytes / sizeof(std::int32_t);
    // A block holds a sixteenth of the slots of the blocks before it, so that the last one,
    // partly filled, wastes at most that share; 1 KiB to 64 KiB, few allocations for a large
    // copy and none a large one from the system (docs/performance.md, "The copy").
    static std::size_t blockSlots(std::size_t slotsBefore) {
      constexpr std::size_t kFewest = 1024 / sizeof(std::int32_t);
      constexpr std::size_t kMost = 65536 / sizeof(std::int32_t);
      return std::min(std::max(slotsBefore / 16, kFewest), kMost);
    }

    std::int32_t *first = nullptr, *last = nullptr; // null while empty
    std::size_t used = 0;                           // slots of `last` appended to
    std::size_t lastSlots = 0;                      // slots of `last`, its link's included
    std::size_t slotsBefore = 0;                    // slots of the blocks before `last`
  };

  // A copy of every list's ids, for a search to read consecutive ids in place of scattered
  // cells: each list's first id in an array by vertex, the rest in order in chains of blocks.
  // Optional: when its memory cannot be had it is not made() and holds nothing; nothing is
  // thrown. The graph must not change while it lives (docs/performance.md, "The copy").
  class ListCopy {
  public:
    using Cursor = const std::int32_t *;

    // Copies the lists of g's first `vertices` vertices, reading each head once through
    // getAdjVertices.
    ListCopy(const Graph &g, std::int32_t vertices)
        : vertexCount(vertices), source(&g),
          firsts(new (std::nothrow) std::int32_t[static_cast<std::size_t>(vertices)]),
          rests(new (std::nothrow) Cursor[static_cast<std::size_t>(vertices)]) {
      if (firsts == nullptr || rests == nullptr || !copyLists()) {
        firsts.reset();
        rests.reset();
      }
    }

    bool made() const { return firsts != nullptr; }

    // `vid`'s first id (negative when its list is empty) and where the copy of the cells after
    // it begins (null when there are none).
    ListStart<Cursor> start(std::int32_t vid) const {
      assert(made() && vid >= 0 && vid < vertexCount);
      return {firstOf(vid), restOf(vid)};
    }

    // Where the copy of the cell after `at`, a cell after a list's first, is; null after the
    // last one.
    static Cursor next(Cursor at) {
      at = BlockChain::following(at);
      return *at == kEnd ? nullptr : at;
    }

    static std::int32_t id(Cursor at) { return *at; }
    static Cursor &cursorIn(Level &level) { return level.slot; }
    static constexpr bool readsAhead = true;

  private:
    // Ends each list's run, and stands for an empty list's first id.
    static constexpr std::int32_t kEnd = -1;

    // Where one of the walks copying at once is: the next cell to copy (null between lists),
    // whose list, and whether that cell is its head.
    struct Walk {
      const Node *at = nullptr;
      std::int32_t vertex = 0;
      bool atHead = false;
      BlockChain *chain = nullptr;
    };

    // Invariant, once made(): firsts[v] is v's first id, or kEnd, and rests[v] is where the
    // rest of its ids lie in a chain, in list order and ended by kEnd (null for a list of one
    // cell or none).
    const std::int32_t vertexCount;
    const Graph *source;
    std::unique_ptr<std::int32_t[]> firsts;
    std::unique_ptr<Cursor[]> rests;
    BlockChain chains[connected_components_detail::kListsAtOnce]; // a walk each
    // While copying: the first list no walk has taken, its head, and whether a block failed.
    std::int32_t nextList = 0;
    const Node *nextHead = nullptr;
    bool failed = false;

    // The walks copy the lists in turn, each prefetching the next cell that lies far before
    // the others take their turns. Returns false when a block could not be had.
    bool copyLists() {
      nextHead = vertexCount > 0 ? source->getAdjVertices(0) : nullptr;
      Walk walks[connected_components_detail::kListsAtOnce];
      for (unsigned w = 0; w < connected_components_detail::kListsAtOnce; ++w)
        walks[w].chain = &chains[w];
      connected_components_detail::walkInTurn(
          walks, [this](Walk &walk) { return takeNextList(walk); },
          [this](Walk &walk) { return copyTurn(walk); });
      return !failed;
    }

    // Moves to the next list no walk has taken, reading its head.
    void passList() {
      ++nextList;
      nextHead = nextList < vertexCount ? source->getAdjVertices(nextList) : nullptr;
    }

    // Empty lists need no walk: they are marked as they are reached, so that the walks take
    // the lists with cells in turn and the next to take follows the last one taken.
    void passEmptyLists() {
      for (; nextList < vertexCount && nextHead == nullptr; passList()) {
        firstOf(nextList) = kEnd;
        restOf(nextList) = nullptr;
      }
    }

    // Gives `walk` the next list no walk has taken, at its head.
    void take(Walk &walk) {
      walk.vertex = nextList;
      walk.at = nextHead;
      walk.atHead = true;
      restOf(walk.vertex) = nullptr;
      passList();
    }

    // A walk between lists takes the next one with cells and prefetches its head; false when
    // none is left, or a block failed.
    bool takeNextList(Walk &walk) {
      passEmptyLists();
      if (failed || nextList == vertexCount)
        return false;
      take(walk);
      connected_components_detail::prefetchLine(walk.at);
      return true;
    }

    // A walk that has just read `last`, its list's last cell, takes the next list on where
    // that list's head lies right after it, at hand; returns whether it did.
    bool takeListAtHand(Walk &walk, const Node *last) {
      passEmptyLists();
      if (nextList == vertexCount || !liesJustAfter(last, nextHead))
        return false;
      take(walk);
      return true;
    }

    // One turn of `walk`: copies its cell and those lying just after it, a list's second after
    // its head too, and the lists at hand after its own, then prefetches the next cell that
    // lies far. A walk whose list ends with none at hand takes a list on its next turn: the
    // next untaken one is then still there for the walk whose list ends right before its
    // head, so that lists lying in order go on in one walk and one chain. False once no list
    // is left, or a block failed.
    bool copyTurn(Walk &walk) {
      if (failed)
        return false;
      if (walk.at == nullptr)
        return takeNextList(walk);
      // Each pass copies one list from where the walk stands, or stops where a cell lies far.
      for (;;) {
        const Node *lastRead = walk.at;
        if (walk.atHead) {
          copyHead(walk);
          if (walk.at != nullptr && !liesJustAfter(lastRead, walk.at))
            return waitFor(walk.at);
        }
        if (walk.at != nullptr) {
          lastRead = copyCellsInReach(walk);
          if (lastRead == nullptr)
            return fail();
          if (walk.at != nullptr)
            return waitFor(walk.at);
          if (walk.chain->append(kEnd) == nullptr)
            return fail();
        }
        // The list is copied whole.
        if (!takeListAtHand(walk, lastRead))
          return true;
      }
    }

    // Copies the head the walk stands on into firsts, moving it to the list's second cell.
    void copyHead(Walk &walk) {
      firstOf(walk.vertex) = walk.at->id;
      walk.atHead = false;
      walk.at = walk.at->next;
    }

    // Copies the cell after a head that the walk stands on, and the cells lying right after
    // it, moving the walk to the cell after the last one copied (null at the list's end).
    // Returns that last cell; null when a block could not be had.
    const Node *copyCellsInReach(Walk &walk) {
      const Node *cell = walk.at;
      const std::int32_t *copied = walk.chain->append(cell->id);
      if (copied == nullptr || !copyNearCells(*walk.chain, cell))
        return nullptr;
      if (restOf(walk.vertex) == nullptr)
        restOf(walk.vertex) = copied;
      walk.at = cell->next;
      return cell;
    }

    // Ends the walk's turn on a cell that lies far, prefetching it for its next turn.
    static bool waitFor(const Node *cell) {
      connected_components_detail::prefetchLine(cell);
      return true;
    }

    // Copies the cells after `cell` that lie right after one another, which come from the
    // caches, moving `cell` to the last one copied. False when a block could not be had.
    static bool copyNearCells(BlockChain &chain, const Node *&cell) {
      for (; cell->next != nullptr && liesJustAfter(cell, cell->next); cell = cell->next)
        if (chain.append(cell->next->id) == nullptr)
          return false;
      return true;
    }

    std::int32_t &firstOf(std::int32_t v) const { return firsts[static_cast<std::size_t>(v)]; }
    Cursor &restOf(std::int32_t v) const { return rests[static_cast<std::size_t>(v)]; }

    bool fail() {
      failed = true;
      return false;
    }

    // Whether `b` lies past `a` within two cache lines: then reading `b` right after `a` finds
    // it in the caches, or on its way there, brought by the processor's reading ahead. Lists
    // built by pushing at their heads run backwards through memory, which it does not read
    // ahead.
    static bool liesJustAfter(const Node *a, const Node *b) {
      constexpr std::uintptr_t kTwoLines = 128;
      return std::less<const Node *>()(a, b) &&
             connected_components_detail::bytesApart(a, b) <= kTwoLines;
    }
  };

  // Searches from every root over a copy of the lists where look-ahead is on, the lists lie
  // scattered and the copy can be had, and over the graph's own lists otherwise, reading ahead
  // where they lie scattered; on `stack`, had before the copy, which may do without.
  void labelEveryVertex(bool debug, Graph::Lookahead lookahead, Level *stack) {
    const bool scattered = lookahead == Graph::Lookahead::on && N > 0 && graph->cellsLieScattered();
    if (scattered) {
      const ListCopy copy(*graph, N);
      if (copy.made()) {
        searchFromEveryRoot(copy, stack, debug);
        return;
      }
    }
    searchFromEveryRoot(GraphLists{graph, scattered}, stack, debug);
  }
};

#ifndef CONNECTED_COMPONENTS_NO_MAIN
// The exit status once the reports are written: 0, or 1 when standard output
// could not take them all (a full disk, a closed descriptor), which is then
// said on standard error, so that lost reports are not taken for success.
static int outputStatus() {
  std::cout.flush();
  if (std::cout)
    return 0;
  const int error = errno;
  std::cerr << "connected_components: cannot write standard output";
  if (error != 0)
    std::cerr << ": " << std::strerror(error);
  std::cerr << std::endl;
  return 1;
}

int main() { // A program of one's own that includes this file: define CONNECTED_COMPONENTS_NO_MAIN
  Graph g(10);
  g.printAdj();
  bool debug = false;
  ConnectedComponent cc(&g, debug);
  cc.printComponents();
  return outputStatus();
}
#endif
