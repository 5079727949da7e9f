// Labels the connected components of a graph stored as one singly linked
// adjacency list per vertex, by depth-first search, and prints both the lists
// and the labelling.

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Whether vid is one of vertexCount vertices. If not, writes the line every
// operation of the graph and the labelling gives for a bad id:
// "<prefix><vid> is out of bounds 0, <vertexCount-1>. Abort.".
bool checkVertexId(const char *prefix, std::int32_t vid, std::int32_t vertexCount) {
  if (vid >= 0 && vid < vertexCount)
    return true;
  std::cout << prefix << vid << " is out of bounds 0, " << std::int64_t{vertexCount} - 1
            << ". Abort." << std::endl;
  return false;
}

// Asks the processor to bring the cache line holding `address` closer, to be
// read or, with forWriting, written. A hint only: it never faults, whatever
// the address, and does nothing on a compiler without the intrinsic.
void prefetchLine(const void *address, bool forWriting = false) {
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

} // namespace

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
  // A graph of N vertices and no cells. A negative N is reported and taken
  // as 0.
  explicit Graph(std::int32_t N) : adj(nullptr), p_edgeCount(0), p_vertexCount(N) {
    if (N < 0) {
      std::cout << "Graph :: Graph: vertex count " << N << " is negative. Using 0." << std::endl;
      p_vertexCount = 0;
    }
    adj = new Node *[p_vertexCount]();
  }

  // The graph that Graph(N) and then addEdge(edges[2i], edges[2i+1]) for each
  // i below edgeCount, in order, would give: the same lists, edge count and
  // lines for bad pairs. A negative count, or a null list with a positive
  // count, is reported and adds no edge. Only the placement differs: the
  // cells are allocated list by list, vertex 0 first, each list head first,
  // so that every list is read and freed in the order it lies in memory.
  // Placing them takes 4 bytes a vertex, plus 4, and 8 an edge, freed on
  // return.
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
    if (edgeCount == 0)
      return;
    // listStart[v] first counts v's cells, then marks where its ids end in
    // `neighbours`, and once they are placed where they begin; listStart[N]
    // is the number of cells, so v's ids are always listStart[v] up to
    // listStart[v + 1].
    const std::unique_ptr<CellIndex[]> listStart(new CellIndex[p_vertexCount + std::size_t{1}]());
    std::int32_t accepted = 0;
    for (std::int64_t i = 0; i < edgeCount; ++i) {
      const std::int32_t v = edges[2 * i], w = edges[2 * i + 1];
      if (isVertex(v) && isVertex(w)) {
        ++listStart[v];
        ++listStart[w];
        ++accepted;
      } else {
        reportRefusedEdge(v, w);
      }
    }
    if (accepted == 0)
      return;
    CellIndex cells = 0;
    for (std::int32_t v = 0; v < p_vertexCount; ++v)
      listStart[v] = cells += listStart[v];
    listStart[p_vertexCount] = cells;
    // Each list's ids, head first: addEdge puts the latest cell at the head.
    const std::unique_ptr<std::int32_t[]> neighbours(new std::int32_t[cells]);
    for (std::int64_t i = 0; i < edgeCount; ++i) {
      const std::int32_t v = edges[2 * i], w = edges[2 * i + 1];
      if (isVertex(v) && isVertex(w)) {
        neighbours[--listStart[v]] = w;
        neighbours[--listStart[w]] = v;
      }
    }
    // Every cell is linked as soon as it exists, so that a failed
    // allocation leaves ~Graph every cell to free.
    for (std::int32_t v = 0; v < p_vertexCount; ++v) {
      Node **link = &adj[v];
      for (CellIndex at = listStart[v]; at < listStart[v + 1]; ++at, link = &(*link)->next)
        *link = new Node(neighbours[at]);
    }
    p_edgeCount = accepted;
  }

  // Owns its cells and head array: copying would free them twice.
  Graph(const Graph &) = delete;
  Graph &operator=(const Graph &) = delete;

  // Frees every list, vertex 0 first, each from its head, then the heads.
  ~Graph() {
    clear();
    delete[] adj;
  }

  // Frees every cell, vertex 0's list first, each list from its head: every
  // list is then empty and the edge count 0. `Lookahead`, made from the
  // graph before any cell is freed, is told of each cell before it is freed
  // (the overload without it chooses by the cells' layout: a
  // RecordedTeardown where they lie scattered in long lists and its record
  // can be had, none where they lie in order, else a TeardownLookahead).
  void clear() {
    switch (cellLayout()) {
    case CellLayout::inOrder:
      clear(std::in_place_type<NoLookahead>);
      return;
    case CellLayout::scattered:
      if (hasLongLists()) {
        try {
          clear(std::in_place_type<RecordedTeardown>);
          return;
        } catch (const std::bad_alloc &) {
          // No record: nothing is freed yet, and the walks need no memory.
        }
      }
      break;
    case CellLayout::unknown:
      break;
    }
    clear(std::in_place_type<TeardownLookahead>);
  }

  // The teardown told nothing: for cells the processor reads fast enough on
  // its own, lying in the order they are freed.
  struct NoLookahead {
    explicit NoLookahead(const Graph &) {}
    void step(std::int32_t) {}
  };

  template <class Lookahead> void clear(std::in_place_type_t<Lookahead>) {
    Lookahead lookahead(*this);
    for (std::int32_t v = 0; v < p_vertexCount; ++v) {
      Node *cell = adj[v];
      adj[v] = nullptr;
      while (cell != nullptr) {
        Node *next = cell->next;
        lookahead.step(v);
        delete cell;
        cell = next;
      }
    }
    p_edgeCount = 0;
  }

  // The head of `vid`'s live list (null when empty); the cells stay the
  // graph's. A bad id is reported and gives null.
  const Node *getAdjVertices(std::int32_t vid) const {
    if (!checkVertexId("Graph :: getAdjVertices: vertex ", vid, p_vertexCount))
      return nullptr;
    return adj[vid];
  }

  std::int32_t vertexCount() const { return p_vertexCount; }

  std::int32_t edgeCount() const { return p_edgeCount; }

  // Adds the undirected edge v-w: a cell for w at the head of v's list, then
  // one for v at the head of w's (a self-loop thus gives two cells). A bad
  // id, or an edge count already at INT32_MAX, is reported and changes
  // nothing; so does a failed allocation, which propagates.
  void addEdge(std::int32_t v, std::int32_t w) {
    if (!acceptEdge(v, w))
      return;
    auto toW = std::make_unique<Node>(w);
    auto toV = std::make_unique<Node>(v);
    pushCell(v, toW.release());
    pushCell(w, toV.release());
    ++p_edgeCount;
  }

  // Adds one cell for w at the head of v's list, in constant time. A bad id
  // is reported and changes nothing.
  void addAdj(std::int32_t v, std::int32_t w) {
    const char *prefix = "Graph :: addAdj: vertex ";
    if (!checkVertexId(prefix, v, p_vertexCount) || !checkVertexId(prefix, w, p_vertexCount))
      return;
    pushCell(v, new Node(w));
  }

  // The number of cells in v's list. A bad id is reported and gives 0; a
  // list of more than INT32_MAX cells is reported and gives -1.
  std::int32_t degree(std::int32_t v) const {
    if (!checkVertexId("Graph :: degree: vertex ", v, p_vertexCount))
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

  // Writes the adjacency report: an empty line, a header, then one line per
  // vertex listing its cells head first, each id followed by ", ".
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

  // How the cells lie on the heap, judged from the sampled cells that have
  // a following cell: scattered when most lie more than a page from it, in
  // order (list by list) when the others do, unknown when the sample holds
  // no such cell. The look-ahead chooses its way by it.
  enum class CellLayout { unknown, inOrder, scattered };
  CellLayout cellLayout() const {
    constexpr std::uintptr_t kPage = 4096;
    std::int64_t pairs = 0, far = 0;
    forEachSampledCell([&](std::int32_t, const Node *cell) {
      if (cell->next == nullptr)
        return;
      const auto at = reinterpret_cast<std::uintptr_t>(cell),
                 then = reinterpret_cast<std::uintptr_t>(cell->next);
      ++pairs;
      far += (at > then ? at - then : then - at) > kPage;
    });
    if (pairs == 0)
      return CellLayout::unknown;
    return 2 * far > pairs ? CellLayout::scattered : CellLayout::inOrder;
  }

  // Whether most of the sampled cells name a vertex more than 4,096 ids from
  // their list's own: then a search jumps between lists far apart wherever
  // they lie, and each jump misses the cache.
  bool neighboursLieFar() const {
    constexpr std::int64_t kNear = 4096;
    std::int64_t cells = 0, far = 0;
    forEachSampledCell([&](std::int32_t v, const Node *cell) {
      ++cells;
      far += std::int64_t{cell->id} - v > kNear || v - std::int64_t{cell->id} > kNear;
    });
    return 2 * far > cells;
  }

  // A copy of every list as one Value a cell, what `project` gives for the
  // cell, in list order: each list's first Value in an array by vertex, so
  // that starting a list reads no more than that, and the rest in a run
  // ended by `end`, which no cell gives. On scattered cells reading a list
  // is a chain of cache misses, and kWalks walks copy lists at once so that
  // their misses overlap; cells that lie in order are read fastest by one
  // walk, list after list. `scattered` is whether g.cellLayout() is
  // scattered, which the caller has already asked. It takes sizeof(Value)
  // for every cell and every vertex, plus 8 bytes a vertex; a run that
  // outgrows its share doubles, so the runs may hold up to twice their first
  // figure, three times while one grows. A failed allocation propagates and
  // leaves nothing. The graph must not change while the copy is in use.
  template <class Value> class ListCopy {
    static constexpr unsigned kWalks = 16; // most lists copied at once
    // Invariant: firsts[v] is the first Value of v's list, endOfList when
    // it is empty. runs[w] holds, one after another, the rest of each list
    // walk w copied, each ended by endOfList; whereList[v] is
    // w + kWalks * (the offset of that rest in runs[w]) for a list that is
    // not empty, unused for one that is.
    std::int32_t vertexCount;
    Value endOfList;
    std::unique_ptr<Value[]> firsts;
    std::unique_ptr<std::uint64_t[]> whereList;
    std::vector<Value> runs[kWalks];

    bool isFirst(const Value *at) const {
      const std::less<const Value *> before; // a total order on any pointers
      return !before(at, firsts.get()) && before(at, firsts.get() + vertexCount);
    }

  public:
    template <class Project>
    ListCopy(const Graph &g, Project project, Value end, bool scattered)
        : vertexCount(g.p_vertexCount), endOfList(end), firsts(new Value[vertexCount]),
          whereList(new std::uint64_t[vertexCount]) {
      const unsigned walkCount = scattered ? kWalks : 1;
      // Room for two cells an edge, shared out over the walks, so that runs
      // seldom grow: growing copies a run and touches new pages.
      const auto edges = static_cast<std::size_t>(g.p_edgeCount);
      for (unsigned w = 0; w < walkCount; ++w)
        runs[w].reserve(2 * edges / walkCount + 1);
      const Node *walks[kWalks] = {}; // the cell each walk copies next
      std::int32_t starting[kWalks];  // the list whose first cell a walk copies next, or -1
      for (std::int32_t &list : starting)
        list = -1;
      std::int32_t nextList = 0;
      unsigned copying = 0; // walks on a list
      for (unsigned w = 0; nextList < vertexCount || copying > 0;
           w = w + 1 == walkCount ? 0 : w + 1) {
        if (walks[w] != nullptr) {
          const Value value = project(walks[w]);
          if (starting[w] >= 0) {
            firsts[starting[w]] = value;
            starting[w] = -1;
          } else {
            runs[w].push_back(value);
          }
          walks[w] = walks[w]->next;
          prefetchLine(walks[w]);
          if (walks[w] == nullptr) {
            runs[w].push_back(endOfList);
            --copying;
          }
        } else if (nextList < vertexCount) {
          walks[w] = g.adj[nextList];
          if (walks[w] == nullptr) {
            firsts[nextList] = endOfList;
          } else {
            whereList[nextList] = w + kWalks * runs[w].size();
            starting[w] = nextList;
            prefetchLine(walks[w]);
            ++copying;
          }
          ++nextList;
        }
      }
    }

    ListCopy(const ListCopy &) = delete;
    ListCopy &operator=(const ListCopy &) = delete;

    // Where the copy of vertex `vid`'s first cell is; null when its list is
    // empty.
    const Value *head(std::int32_t vid) const {
      return firsts[vid] == endOfList ? nullptr : &firsts[vid];
    }

    // Where the copy of the cell after the one at `at` is, `at` being given
    // by head or next; null after the last cell of its list.
    const Value *next(const Value *at) const {
      if (isFirst(at)) {
        const std::uint64_t where = whereList[at - firsts.get()];
        at = runs[where % kWalks].data() + where / kWalks;
      } else {
        ++at;
      }
      return *at == endOfList ? nullptr : at;
    }
  };

private:
  // Invariants: adj holds p_vertexCount heads, null for an empty list; every
  // cell is a separate heap object reachable from exactly one head, every list
  // ends in a null `next`, and every cell's id lies in 0 to p_vertexCount-1.
  Node **adj;
  std::int32_t p_edgeCount;   // undirected edges added, 0 to INT32_MAX
  std::int32_t p_vertexCount; // fixed at construction, never negative

  // Calls visit(v, cell) for the first 8 cells of 64 lists spread evenly over
  // the vertices: the sample the layout checks go by. A graph of fewer than
  // 4,096 vertices, which the caches mostly hold, gives none.
  template <class Visit> void forEachSampledCell(Visit visit) const {
    constexpr std::int64_t kListsSampled = 64, kCellsEach = 8;
    if (p_vertexCount < 4096)
      return;
    for (std::int64_t i = 0; i < kListsSampled; ++i) {
      const auto v = static_cast<std::int32_t>(i * p_vertexCount / kListsSampled);
      std::int64_t k = 0;
      for (const Node *cell = adj[v]; cell != nullptr && k < kCellsEach; cell = cell->next, ++k)
        visit(v, cell);
    }
  }

  // Counts and positions of cells while the edge-list constructor places
  // them: a graph of at most INT32_MAX edges has at most 2 * INT32_MAX
  // cells, which this type holds.
  using CellIndex = std::uint32_t;
  static_assert(2u * INT32_MAX <= UINT32_MAX, "CellIndex holds every cell of a graph");

  bool isVertex(std::int32_t vid) const { return vid >= 0 && vid < p_vertexCount; }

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
    if (checkVertexId(prefix, v, p_vertexCount) && checkVertexId(prefix, w, p_vertexCount))
      std::cout << "Graph :: addEdge: edge count is at its largest, " << INT32_MAX << ". Abort."
                << std::endl;
  }

  // glibc's malloc keeps the size of the following block in the 8 bytes
  // just past a cell's block, 8 bytes after the Node itself, and reads it
  // when the cell is freed to a fast bin. With another allocator this
  // fetches an unrelated line: a wasted fetch, never a fault.
  static void prefetchFollowingBlockSize(const Node *cell) {
    // Past the cell itself, so computed as an integer; only prefetched.
    const std::uintptr_t size = reinterpret_cast<std::uintptr_t>(cell) + sizeof(Node) + 8;
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    prefetchLine(reinterpret_cast<const void *>(size), true);
  }

  // Walking one list is a chain of cache misses. During teardown, a few walks
  // run ahead over the lists of the vertices to be freed next, a step or two
  // per cell freed, so that the misses of several lists overlap.
  class TeardownLookahead {
    static constexpr unsigned kWalks = 16;          // lists walked at once
    static constexpr std::int32_t kListsAhead = 64; // farthest list a walk starts on
    struct Walk {
      std::int32_t vertex = 0;  // whose list it walks
      const Node *at = nullptr; // where it is; null when idle
    };
    // Invariant: a walk's `at`, when not null, is a cell of its vertex's
    // list. A walk is followed only while its vertex comes after the one
    // being freed: lists are freed in vertex order, so its list is still
    // whole and no walk reads a freed cell. 0 <= nextToWalk <= vertexCount,
    // and nextToWalk - freeing, both non-negative, cannot overflow.
    Node *const *heads;
    std::int32_t vertexCount;
    Walk walks[kWalks];
    std::int32_t nextToWalk = 0;
    std::int32_t listBeingFreed = -1;
    unsigned turn = 0;

    // One step of one walk, while vertex `freeing`'s list is being freed. A
    // walk that has ended, or whose list is no longer ahead, starts on the
    // next list within reach.
    void advanceOneWalk(std::int32_t freeing) {
      Walk &walk = walks[turn++ % kWalks];
      const Node *at = walk.vertex > freeing ? walk.at : nullptr;
      if (at != nullptr) {
        at = at->next;
      } else {
        if (nextToWalk <= freeing)
          nextToWalk = freeing + 1;
        if (nextToWalk < vertexCount && nextToWalk - freeing <= kListsAhead) {
          walk.vertex = nextToWalk;
          at = heads[nextToWalk++];
        }
      }
      walk.at = at;
      if (at != nullptr) {
        prefetchLine(at, true);
        prefetchFollowingBlockSize(at);
      }
    }

  public:
    explicit TeardownLookahead(const Graph &g) : heads(g.adj), vertexCount(g.p_vertexCount) {}

    // Called before each cell of vertex `freeing`'s list is freed, vertices
    // before it being freed already: one walk takes a step, and one more as
    // a new list starts, so that short lists still keep the walks ahead.
    void step(std::int32_t freeing) {
      if (freeing != listBeingFreed) {
        listBeingFreed = freeing;
        advanceOneWalk(freeing);
      }
      advanceOneWalk(freeing);
    }
  };

  // Whether at least 4 of 256 lists spread evenly over the vertices hold
  // more than 64 cells: lists long enough that walks started a few lists
  // ahead of the teardown reach them too late.
  bool hasLongLists() const {
    if (p_vertexCount == 0)
      return false;
    constexpr std::int64_t kListsSampled = 256, kLong = 64, kEnough = 4;
    std::int64_t longLists = 0;
    for (std::int64_t i = 0; i < kListsSampled && longLists < kEnough; ++i) {
      std::int64_t cells = 0;
      for (const Node *cell = adj[i * p_vertexCount / kListsSampled];
           cell != nullptr && cells <= kLong; cell = cell->next)
        ++cells;
      longLists += cells > kLong;
    }
    return longLists >= kEnough;
  }

  // A cell's address in 4 bytes, for a record that is only prefetched: its
  // distance in 16-byte steps (the heap's alignment) from 32 GiB below one
  // cell of the graph. Exact for every cell within 32 GiB of that one, as a
  // heap's cells lie; any other cell gives a wrong address, which the
  // prefetch takes as a wasted fetch, never a fault. Half an address's 8
  // bytes halves the record, and the kernel's work of giving it pages.
  class PackedCellAddress {
    static constexpr unsigned kStepBits = 4;                        // 16-byte steps
    static constexpr std::uint64_t kReach = std::uint64_t{1} << 35; // 32 GiB
    std::uint64_t origin = 0; // kReach below the first cell, modulo 2^64

  public:
    static constexpr std::uint32_t kNone = 0; // what no packed cell is

    // Packs relative to the graph's first cell.
    explicit PackedCellAddress(const Graph &g) {
      for (std::int32_t v = 0; v < g.p_vertexCount; ++v) {
        if (g.adj[v] != nullptr) {
          origin = std::uint64_t{reinterpret_cast<std::uintptr_t>(g.adj[v])} - kReach;
          return;
        }
      }
    }

    // `cell` packed; never kNone.
    std::uint32_t operator()(const Node *cell) const {
      const auto packed = static_cast<std::uint32_t>(
          (std::uint64_t{reinterpret_cast<std::uintptr_t>(cell)} - origin) >> kStepBits);
      return packed == kNone ? kNone + 1 : packed;
    }

    // The address `packed` stands for; only to be prefetched.
    const Node *unpack(std::uint32_t packed) const {
      const auto address =
          static_cast<std::uintptr_t>(origin + (std::uint64_t{packed} << kStepBits));
      // NOLINTNEXTLINE(performance-no-int-to-ptr)
      return reinterpret_cast<const Node *>(address);
    }
  };

  // A teardown that first records the address of every cell, in the order
  // they will be freed, then prefetches each kLead cells before it is
  // freed, with its block-size word. Where long lists lie scattered, a walk
  // along one cannot get ahead of the teardown; the record, copied many
  // lists at once, can. It takes what a ListCopy of packed addresses takes,
  // 4 bytes a cell. clear() uses it only where the lists lie scattered.
  class RecordedTeardown {
    static constexpr std::int32_t kLead = 64; // cells prefetched ahead
    // Invariant: `ahead` is where the record holds a cell of list
    // `aheadList`, kLead cells past the cell being freed, or null past the
    // last cell.
    const PackedCellAddress packing;
    const ListCopy<std::uint32_t> record;
    const std::int32_t vertexCount;
    std::int32_t aheadList = 0;
    const std::uint32_t *ahead = nullptr;

    // Moves `ahead` to the first cell of the lists from `aheadList` on.
    void findList() {
      ahead = nullptr;
      while (aheadList < vertexCount && (ahead = record.head(aheadList)) == nullptr)
        ++aheadList;
    }

    void advance() {
      if (ahead == nullptr)
        return;
      const Node *cell = packing.unpack(*ahead);
      prefetchLine(cell, true);
      prefetchFollowingBlockSize(cell);
      if ((ahead = record.next(ahead)) == nullptr) {
        ++aheadList;
        findList();
      }
    }

  public:
    explicit RecordedTeardown(const Graph &g)
        : packing(g), record(g, packing, PackedCellAddress::kNone, true),
          vertexCount(g.p_vertexCount) {
      findList();
      for (std::int32_t i = 0; i < kLead; ++i)
        advance();
    }

    // Called before each cell is freed, in the order of the record.
    void step(std::int32_t) { advance(); }
  };
};

// The connected components of a borrowed graph, labelled by depth-first
// search when the object is constructed.
class ConnectedComponent {
public:
  // Labels every vertex of g. A null g is reported and labelled as a graph of
  // no vertices. A failed allocation propagates and leaves nothing behind.
  // Afterwards the object holds 5 bytes a vertex: its flags and numbers.
  ConnectedComponent(Graph *g, bool debug)
      : ConnectedComponent(g, debug, std::in_place_type<SearchLookahead>) {}

  // The same labelling, each search over the graph's own lists telling a
  // `Lookahead` of its own what it does (see SearchLookahead for what it is
  // told); only the speed may differ. With SearchLookahead the layout of the
  // graph's cells chooses the way instead (see
  // labelWithoutWalksIfThatPays).
  template <class Lookahead>
  ConnectedComponent(Graph *g, bool debug, std::in_place_type_t<Lookahead>)
      : N(0), wasVisited(nullptr), componentCount(0), compId(nullptr), graph(g) {
    if (g == nullptr)
      std::cout << "ConnectedComponent :: ConnectedComponent: graph is null. Using 0 vertices."
                << std::endl;
    else
      N = g->vertexCount();
    // Owned here until the labelling is done, so that a failure frees them.
    std::unique_ptr<bool[]> visited(new bool[N]);
    std::unique_ptr<std::int32_t[]> ids(new std::int32_t[N]);
    wasVisited = visited.get();
    compId = ids.get();
    init();
    if (!std::is_same_v<Lookahead, SearchLookahead> || !labelWithoutWalksIfThatPays(debug))
      labelEveryVertex<Lookahead>(GraphLists{graph}, debug);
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

  // Returns to the unlabelled state: count 0, no vertex visited, every
  // number -1. It does not search again.
  void init() {
    componentCount = 0;
    for (std::int32_t v = 0; v < N; ++v) {
      wasVisited[v] = false;
      compId[v] = -1;
    }
  }

  // Gives `vid`, and every vertex reachable from it through unvisited
  // vertices, the number componentCount, which it does not change. With
  // debug set it first writes a trace line. g may have fewer vertices than
  // N: a vid beyond them is marked and gets getAdjVertices' line. A bad vid,
  // or a g that is null or has more than N vertices, is reported and
  // changes nothing. The search's stack is allocated for the call; if that
  // fails, std::bad_alloc propagates and nothing has changed.
  void dfsCC(Graph *g, std::int32_t vid, bool debug) {
    if (debug)
      traceRoot(vid);
    if (!checkVertexId("dfsCC(): vertex ", vid, N))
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
    const std::unique_ptr<GraphLists::Cursor[]> stack(new GraphLists::Cursor[N]);
    search<SearchLookahead>(GraphLists{g}, vid, stack.get());
  }

  // Writes the component report: the count, a rule, then "(v : number)" for
  // every vertex.
  void printComponents() const {
    std::cout << componentCount << " Components ( vertex id:component id)" << std::endl;
    std::cout << "--------------------------------------------" << std::endl;
    for (std::int32_t v = 0; v < N; ++v)
      std::cout << "(" << v << " : " << compId[v] << ")" << std::endl;
  }

  // Whether v and w are both labelled with the same number. A bad id is
  // reported and gives false.
  bool isConnectedComponent(std::int32_t v, std::int32_t w, bool debug) const {
    if (debug)
      std::cout << "isConnectedComponent(): checking vertices " << v << " and " << w << std::endl;
    const char *prefix = "ConnectedComponent :: isConnectedComponent: vertex ";
    if (!checkVertexId(prefix, v, N) || !checkVertexId(prefix, w, N))
      return false;
    return compId[v] >= 0 && compId[v] == compId[w];
  }

  // v's component number (-1 while unlabelled). A bad id is reported and
  // gives -1.
  std::int32_t getComponentId(std::int32_t v, bool debug) const {
    if (debug)
      std::cout << "getComponentId(): checking component of vid = " << v << std::endl;
    if (!checkVertexId("ConnectedComponent :: getComponentId: vertex ", v, N))
      return -1;
    return compId[v];
  }

  std::int32_t getComponentCount() const { return componentCount; }

  // The search told nothing: a Lookahead for lists the processor reads fast
  // enough on its own.
  struct NoLookahead {
    template <class Cursor> void leftLevel(Cursor) {}
    template <class Cursor> void finishedLevel(const Cursor *, std::int32_t) {}
    void step() {}
  };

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

  // Labels every vertex without SearchLookahead's walks where the layout of
  // the graph's cells shows another way pays, and returns whether it did:
  // over a ListSnapshot where the cells lie scattered or the neighbours far
  // apart; over the graph's own lists, told nothing, where the cells lie in
  // order with near neighbours, which the processor reads fast enough on
  // its own. Kept out of line: inlined beside the search with the walks, it
  // cost that search's loop over the roots a third on a graph without
  // edges.
  [[gnu::noinline]] bool labelWithoutWalksIfThatPays(bool debug) {
    if (N == 0) // a null graph gives N = 0
      return false;
    const Graph::CellLayout layout = graph->cellLayout();
    const bool scattered = layout == Graph::CellLayout::scattered;
    if (scattered || graph->neighboursLieFar())
      labelEveryVertex<NoLookahead>(ListSnapshot(*graph, scattered), debug);
    else if (layout == Graph::CellLayout::inOrder)
      labelEveryVertex<NoLookahead>(GraphLists{graph}, debug);
    else
      return false;
    return true;
  }

  // Searches from every vertex not yet reached, in increasing order, one
  // component each, over `lists`: the graph's lists where they lie, or a
  // copy of them.
  template <class Lookahead, class Lists> void labelEveryVertex(const Lists &lists, bool debug) {
    // The search's explicit stack: for each vertex entered and not yet
    // finished, the next cell of its list to look at. Its levels are
    // distinct vertices, so N of them are enough.
    const std::unique_ptr<typename Lists::Cursor[]> stack(new typename Lists::Cursor[N]);
    for (std::int32_t vid = 0; vid < N; ++vid) {
      if (!wasVisited[vid]) {
        if (debug)
          traceRoot(vid);
        search<Lookahead>(lists, vid, stack.get());
        ++componentCount;
      }
    }
  }

  // Marks `vid` as part of the component under search; returns its list.
  template <class Lists> typename Lists::Cursor enter(const Lists &lists, std::int32_t vid) {
    assert(vid >= 0 && vid < N);
    wasVisited[vid] = true;
    compId[vid] = componentCount;
    return lists.head(vid);
  }

  // The search itself, from vid, one of the N vertices, over the lists of a
  // graph of at most N vertices, on a stack of N levels. Cells are followed
  // in list order, each to its full depth before the next, as a recursive
  // search would.
  template <class Lookahead, class Lists>
  void search(const Lists &lists, std::int32_t vid, typename Lists::Cursor *stack) {
    assert(vid >= 0 && vid < N && stack != nullptr);
    using Cursor = typename Lists::Cursor;
    const Cursor first = enter(lists, vid);
    if (first == nullptr)
      return;
    std::int32_t depth = 0;
    stack[depth++] = first;
    Lookahead lookahead;
    while (depth > 0) {
      const Cursor cell = stack[depth - 1];
      const Cursor rest = lists.next(cell);
      // Move this level on, or finish it, then descend: the level resumes at
      // its rest once the neighbour is done.
      if (rest != nullptr) {
        stack[depth - 1] = rest;
      } else {
        --depth;
        lookahead.finishedLevel(stack, depth);
      }
      const std::int32_t neighbour = Lists::id(cell);
      if (!wasVisited[neighbour]) {
        if (const Cursor head = enter(lists, neighbour)) {
          assert(depth < N);
          if (rest != nullptr)
            lookahead.leftLevel(rest);
          stack[depth++] = head;
        }
      }
      lookahead.step();
    }
  }

  // The graph's own lists, read where they lie; a cursor is a cell.
  struct GraphLists {
    const Graph *graph; // at most N vertices; null only when N is 0, never read then
    using Cursor = const Node *;
    Cursor head(std::int32_t vid) const { return graph->getAdjVertices(vid); }
    static Cursor next(Cursor cell) { return cell->next; }
    static std::int32_t id(Cursor cell) { return cell->id; }
  };

  // A copy of a graph's lists as runs of ids, 4 bytes a cell, for graphs
  // whose cells lie scattered or whose neighbours lie far apart. The search
  // then reads each list in order from the copy: it no longer waits on a
  // cache miss at each scattered cell, the lists it jumps between take an
  // eighth of the cells' memory, and entering a list reads its first id
  // alone, so that the rest is fetched while the search goes on. It takes
  // what a ListCopy of ids takes; `scattered` is whether g.cellLayout() is
  // scattered. The graph must not change while it lives.
  class ListSnapshot {
    static constexpr std::int32_t kEndOfList = -1;
    const Graph::ListCopy<std::int32_t> copy;

    struct IdOf {
      std::int32_t operator()(const Node *cell) const { return cell->id; }
    };

  public:
    using Cursor = const std::int32_t *;

    ListSnapshot(const Graph &g, bool scattered) : copy(g, IdOf{}, kEndOfList, scattered) {}

    Cursor head(std::int32_t vid) const { return copy.head(vid); }
    Cursor next(Cursor cell) const { return copy.next(cell); }
    static std::int32_t id(Cursor cell) { return *cell; }
  };

  // Each cell the search looks at is a cache miss, and walking one list is a
  // chain of them. A few walks run ahead, one step per cell looked at, along
  // lists the search will come back to, so that their misses overlap. The
  // search tells it what it did; walks only read and prefetch cells of the
  // graph, which does not change while it runs, so they change no result.
  // It allocates nothing.
  class SearchLookahead {
    static constexpr unsigned kWalks = 32;           // lists walked at once
    static constexpr std::int32_t kLevelsBelow = 32; // where a finished level starts a walk
    // Invariant: every walk is null or a cell of the graph under search.
    const Node *walks[kWalks] = {};
    unsigned started = 0, turn = 0;

    void start(const Node *from) {
      prefetchLine(from);
      walks[started++ % kWalks] = from;
    }

  public:
    // The search left a level for a neighbour; it resumes that level at
    // `rest` once the neighbour is done: a walk goes down the rest.
    void leftLevel(const Node *rest) { start(rest); }

    // The search finished a level; `depth` levels remain, stack[depth-1] on
    // top. The level kLevelsBelow under the top is resumed after as many
    // more levels finish: a walk starts on it, when there is one.
    void finishedLevel(const Node *const *stack, std::int32_t depth) {
      if (depth > kLevelsBelow)
        start(stack[depth - 1 - kLevelsBelow]);
    }

    // Once per cell the search looks at: one walk takes one step.
    void step() {
      const Node *&at = walks[turn++ % kWalks];
      if (at != nullptr) {
        at = at->next;
        prefetchLine(at);
      }
    }
  };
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

int main() {
  Graph g(10);
  g.printAdj();
  bool debug = false;
  ConnectedComponent cc(&g, debug);
  cc.printComponents();
  return outputStatus();
}
#endif
