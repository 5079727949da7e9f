// Labels the connected components of a graph stored as one singly linked
// adjacency list per vertex, by depth-first search, and prints both the lists
// and the labelling.

#include <cstdint>
#include <iostream>
#include <memory>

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
  // Invariants: adj holds p_vertexCount heads, null for an empty list; every
  // cell is a separate heap object reachable from exactly one head, every list
  // ends in a null `next`, and every cell's id lies in 0 to p_vertexCount-1.
  Node **adj;
  std::int32_t p_edgeCount;   // undirected edges added by addEdge
  std::int32_t p_vertexCount; // fixed at construction, never negative

  // Links `cell`, which no list holds, in at the head of vertex `v`'s list.
  void pushCell(std::int32_t v, Node *cell) {
    cell->next = adj[v];
    adj[v] = cell;
  }

  // Walking one list is a chain of cache misses. During teardown, a few walks
  // run ahead over the lists of the vertices to be freed next, a step or two
  // per cell freed, so that the misses of several lists overlap.
  class TeardownLookahead {
    static constexpr unsigned kWalks = 16;          // lists walked at once
    static constexpr std::int32_t kListsAhead = 64; // farthest list a walk starts on
    // Invariant: walk[i], when not null, is a cell of the list of vertex
    // walkedVertex[i]. A walk is followed only while its vertex comes after
    // the one being freed: lists are freed in vertex order, so its list is
    // still whole. 0 <= nextToWalk <= vertexCount.
    Node *const *heads;
    std::int32_t vertexCount;
    const Node *walk[kWalks] = {};
    std::int32_t walkedVertex[kWalks] = {};
    std::int32_t nextToWalk = 0;
    std::int32_t listBeingFreed = -1;
    unsigned turn = 0;

    friend struct LookaheadAccess; // the tests' view of the walks

    // One step of one walk, while vertex `freeing`'s list is being freed. A
    // walk that has ended, or whose list is no longer ahead, starts on the
    // next list within reach. Each cell reached is prefetched with the 8
    // bytes after it, where glibc keeps the size of the next block and reads
    // it when freeing.
    void advanceOneWalk(std::int32_t freeing) {
      const unsigned i = turn++ % kWalks;
      const Node *at = walkedVertex[i] > freeing ? walk[i] : nullptr;
      if (at != nullptr) {
        at = at->next;
      } else {
        if (nextToWalk <= freeing)
          nextToWalk = freeing + 1;
        if (nextToWalk < vertexCount && nextToWalk - freeing <= kListsAhead) {
          walkedVertex[i] = nextToWalk;
          at = heads[nextToWalk++];
        }
      }
      walk[i] = at;
      if (at != nullptr) {
        prefetch(at, true);
        // Past the cell itself, so computed as an integer; only prefetched.
        const std::uintptr_t nextSize = reinterpret_cast<std::uintptr_t>(at) + sizeof(Node) + 8;
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        prefetch(reinterpret_cast<const void *>(nextSize), true);
      }
    }

  public:
    TeardownLookahead(Node *const *listHeads, std::int32_t vertices)
        : heads(listHeads), vertexCount(vertices) {}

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

  // A graph of N vertices holding the undirected edges (edges[2i],
  // edges[2i+1]) for i below edgeCount, added in that order as addEdge adds
  // them; a bad pair is reported and skipped. A negative count, or a null
  // list with a positive count, is reported and adds no edge.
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
    for (std::int64_t i = 0; i < edgeCount; ++i)
      addEdge(edges[2 * i], edges[2 * i + 1]);
  }

  // Owns its cells and head array: copying would free them twice.
  Graph(const Graph &) = delete;
  Graph &operator=(const Graph &) = delete;

  // Frees every list, vertex 0 first, each from its head, then the heads.
  ~Graph() {
    TeardownLookahead lookahead(adj, p_vertexCount);
    for (std::int32_t v = 0; v < p_vertexCount; ++v) {
      Node *cell = adj[v];
      while (cell != nullptr) {
        Node *next = cell->next;
        lookahead.step(v);
        delete cell;
        cell = next;
      }
    }
    delete[] adj;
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
  // one for v at the head of w's (a self-loop thus gives two cells). A bad id
  // is reported and changes nothing; so does a failed allocation, which
  // propagates.
  void addEdge(std::int32_t v, std::int32_t w) {
    const char *prefix = "Graph :: addEdge: vertex ";
    if (!checkVertexId(prefix, v, p_vertexCount) || !checkVertexId(prefix, w, p_vertexCount))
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

  // The number of cells in v's list; a bad id is reported and gives 0.
  std::int32_t degree(std::int32_t v) const {
    if (!checkVertexId("Graph :: degree: vertex ", v, p_vertexCount))
      return 0;
    std::int32_t cells = 0;
    for (const Node *cell = adj[v]; cell != nullptr; cell = cell->next)
      ++cells;
    return cells;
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

  // Whether vid is one of vertexCount vertices. If not, writes the line
  // every operation here and in the labelling gives for a bad id:
  // "<prefix><vid> is out of bounds 0, <vertexCount-1>. Abort.".
  static bool checkVertexId(const char *prefix, std::int32_t vid, std::int32_t vertexCount) {
    if (vid >= 0 && vid < vertexCount)
      return true;
    std::cout << prefix << vid << " is out of bounds 0, " << vertexCount - 1 << ". Abort."
              << std::endl;
    return false;
  }

  // Asks the processor to bring the cache line holding `address` closer.
  // Never faults, whatever the address; does nothing on a compiler without
  // the intrinsic.
  static void prefetch(const void *address, bool forWriting = false) {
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

  friend struct LookaheadAccess; // the tests' view of TeardownLookahead
};

// The connected components of a borrowed graph, labelled by depth-first
// search when the object is constructed.
class ConnectedComponent {
  // Invariants: wasVisited, compId and searchStack each hold N elements and
  // are owned; graph is borrowed and outlives this object; compId[v] is -1
  // exactly while wasVisited[v] is false.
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
  // dfsCC's explicit stack: for each vertex entered and not yet finished,
  // the next cell of its list to look at. Entries are distinct vertices, so
  // N is enough; it is kept to spare one allocation per search.
  const Node **searchStack;

  // Each cell the search looks at is a cache miss, and walking one list is a
  // chain of them. A few walks run ahead, one step per cell looked at, along
  // lists the search will come back to, so that their misses overlap.
  class SearchLookahead {
    static constexpr unsigned kWalks = 32;           // lists walked at once
    static constexpr std::int32_t kLevelsBelow = 32; // where a pop starts a walk
    // Invariant: every walk is null or a cell of the graph under search,
    // which does not change while it runs; walks only read and prefetch, so
    // where they go changes no result. 0 <= depthBefore <= N.
    const Node *walk[kWalks] = {};
    unsigned started = 0, turn = 0;
    std::int32_t depthBefore = 1;

    void start(const Node *from) {
      Graph::prefetch(from);
      walk[started++ % kWalks] = from;
    }

  public:
    // Called once per cell the search looks at, once it has moved the stack
    // of `depth` levels on. If it descended, the level it left will be
    // resumed: a walk goes down its rest. If it finished a level, a walk
    // starts on the level kLevelsBelow under the new top, which it will come
    // back to after as many pops. Then one walk takes one step.
    void step(const Node *const *stack, std::int32_t depth) {
      if (depth > depthBefore)
        start(stack[depth - 2]);
      else if (depth < depthBefore && depth >= kLevelsBelow)
        start(stack[depth - kLevelsBelow]);
      depthBefore = depth;
      const Node *&at = walk[turn++ % kWalks];
      if (at != nullptr) {
        at = at->next;
        Graph::prefetch(at);
      }
    }
  };

  // Marks `vid` as part of the component under search; returns its list.
  const Node *enter(Graph *g, std::int32_t vid) {
    wasVisited[vid] = true;
    compId[vid] = componentCount;
    return g->getAdjVertices(vid);
  }

public:
  // Labels every vertex of g. A null g is reported and labelled as a graph of
  // no vertices. A failed allocation propagates and leaves nothing behind.
  ConnectedComponent(Graph *g, bool debug)
      : N(0), wasVisited(nullptr), componentCount(0), compId(nullptr), graph(g),
        searchStack(nullptr) {
    if (g == nullptr)
      std::cout << "ConnectedComponent :: ConnectedComponent: graph is null. Using 0 vertices."
                << std::endl;
    else
      N = g->vertexCount();
    // Owned here until all three exist, so that a failure frees the others.
    std::unique_ptr<bool[]> visited(new bool[N]);
    std::unique_ptr<std::int32_t[]> ids(new std::int32_t[N]);
    std::unique_ptr<const Node *[]> stack(new const Node *[N]);
    wasVisited = visited.release();
    compId = ids.release();
    searchStack = stack.release();
    init();
    for (std::int32_t vid = 0; vid < N; ++vid) {
      if (!wasVisited[vid]) {
        dfsCC(graph, vid, debug);
        ++componentCount;
      }
    }
  }

  // Owns its arrays: copying would free them twice.
  ConnectedComponent(const ConnectedComponent &) = delete;
  ConnectedComponent &operator=(const ConnectedComponent &) = delete;

  // Frees the arrays; the graph is left alone.
  ~ConnectedComponent() {
    delete[] wasVisited;
    delete[] compId;
    delete[] searchStack;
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
  // vertices, the number componentCount, which it does not change. Cells are
  // followed in list order, each to its full depth before the next, as a
  // recursive search would, but on an explicit stack. With debug set it
  // first writes a trace line. A bad vid, or a g that is null or not of N
  // vertices, is reported and changes nothing.
  void dfsCC(Graph *g, std::int32_t vid, bool debug) {
    if (debug)
      std::cout << "dfs(): checking components for vid = " << vid << std::endl;
    if (!Graph::checkVertexId("dfsCC(): vertex ", vid, N))
      return;
    if (g == nullptr || g->vertexCount() != N) {
      std::cout << "dfsCC(): graph does not have " << N << " vertices. Abort." << std::endl;
      return;
    }
    const Node *first = enter(g, vid);
    if (first == nullptr)
      return;
    std::int32_t depth = 0;
    searchStack[depth++] = first;
    SearchLookahead lookahead;
    while (depth > 0) {
      const Node *cell = searchStack[depth - 1];
      // Move this level on, then descend: the level resumes at its next
      // cell once the neighbour is done.
      if (cell->next != nullptr)
        searchStack[depth - 1] = cell->next;
      else
        --depth;
      if (!wasVisited[cell->id]) {
        if (const Node *head = enter(g, cell->id))
          searchStack[depth++] = head;
      }
      lookahead.step(searchStack, depth);
    }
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
    if (!Graph::checkVertexId(prefix, v, N) || !Graph::checkVertexId(prefix, w, N))
      return false;
    return compId[v] >= 0 && compId[v] == compId[w];
  }

  // v's component number (-1 while unlabelled). A bad id is reported and
  // gives -1.
  std::int32_t getComponentId(std::int32_t v, bool debug) const {
    if (debug)
      std::cout << "getComponentId(): checking component of vid = " << v << std::endl;
    if (!Graph::checkVertexId("ConnectedComponent :: getComponentId: vertex ", v, N))
      return -1;
    return compId[v];
  }

  std::int32_t getComponentCount() const { return componentCount; }
};

#ifndef CONNECTED_COMPONENTS_NO_MAIN
int main() {
  Graph g(10);
  g.printAdj();
  bool debug = false;
  ConnectedComponent cc(&g, debug);
  cc.printComponents();
  return 0;
}
#endif
