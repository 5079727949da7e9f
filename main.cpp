// Labels the connected components of a graph stored as one singly linked
// adjacency list per vertex, by depth-first search, and prints both the lists
// and the labelling.

#include <algorithm>
#include <cstdint>
#include <iostream>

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
  std::int32_t p_edgeCount;                   // undirected edges added by addEdge
  std::int32_t p_vertexCount;                 // fixed at construction, never negative
  static constexpr unsigned kWalksAhead = 16; // the destructor's prefetching walks
  static constexpr std::int32_t kWalkWindow = 4 * kWalksAhead; // how many lists ahead they go

  // Links a new cell for `w` in at the head of `v`'s list; both are vertices.
  void pushCell(std::int32_t v, std::int32_t w) {
    Node *cell = new Node(w);
    cell->next = adj[v];
    adj[v] = cell;
  }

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
    // Walking one list is a chain of cache misses. A few walks run ahead
    // over the lists of the next vertices, one step per cell freed, so that
    // those misses overlap. Each prefetches a cell and the 8 bytes after it,
    // where glibc keeps the size of the next block and reads it when it
    // frees the cell. A walk only reads lists of vertices after the one being
    // freed, so it never touches a freed cell.
    const Node *walk[kWalksAhead] = {};
    std::int32_t walkedVertex[kWalksAhead] = {};
    std::int32_t nextToWalk = 0;
    unsigned turn = 0;
    auto stepAhead = [&](std::int32_t freeing) {
      const unsigned i = turn++ % kWalksAhead;
      const Node *at = walk[i];
      if (at != nullptr && walkedVertex[i] > freeing) {
        at = at->next;
      } else {
        at = nullptr;
        nextToWalk = std::max(nextToWalk, freeing + 1);
        if (nextToWalk < p_vertexCount && nextToWalk <= freeing + kWalkWindow) {
          walkedVertex[i] = nextToWalk;
          at = adj[nextToWalk++];
        }
      }
      walk[i] = at;
      if (at != nullptr) {
        __builtin_prefetch(at, 1);
        __builtin_prefetch(reinterpret_cast<const char *>(at) + sizeof(Node) + 8, 1);
      }
    };
    for (std::int32_t v = 0; v < p_vertexCount; ++v) {
      stepAhead(v);
      Node *cell = adj[v];
      while (cell != nullptr) {
        Node *next = cell->next;
        delete cell;
        cell = next;
        stepAhead(v);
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
  // is reported and changes nothing.
  void addEdge(std::int32_t v, std::int32_t w) {
    const char *prefix = "Graph :: addEdge: vertex ";
    if (!checkVertexId(prefix, v, p_vertexCount) || !checkVertexId(prefix, w, p_vertexCount))
      return;
    pushCell(v, w);
    pushCell(w, v);
    ++p_edgeCount;
  }

  // Adds one cell for w at the head of v's list, in constant time. A bad id
  // is reported and changes nothing.
  void addAdj(std::int32_t v, std::int32_t w) {
    const char *prefix = "Graph :: addAdj: vertex ";
    if (!checkVertexId(prefix, v, p_vertexCount) || !checkVertexId(prefix, w, p_vertexCount))
      return;
    pushCell(v, w);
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
};

// The connected components of a borrowed graph, labelled by depth-first
// search when the object is constructed.
class ConnectedComponent {
  // Invariants: wasVisited, compId and searchStack each hold N elements and
  // are owned; graph is borrowed and outlives this object. Once labelled,
  // every vertex is visited and every compId lies in 0 to componentCount-1,
  // each number used; after init() every vertex is unvisited with compId -1.
  std::int32_t N;
  bool *wasVisited;
  std::int32_t componentCount;
  std::int32_t *compId;
  Graph *graph;
  // dfsCC's explicit stack: for each vertex entered and not yet finished,
  // the next cell of its list to look at. Entries are distinct vertices, so
  // N is enough; it is kept to spare one allocation per search.
  const Node **searchStack;
  static constexpr unsigned kWalksAhead = 32; // dfsCC's prefetching walks

  // Marks `vid` as part of the component under search; returns its list.
  const Node *enter(Graph *g, std::int32_t vid) {
    wasVisited[vid] = true;
    compId[vid] = componentCount;
    return g->getAdjVertices(vid);
  }

public:
  // Labels every vertex of g. A null g is reported and labelled as a graph of
  // no vertices.
  ConnectedComponent(Graph *g, bool debug)
      : N(0), wasVisited(nullptr), componentCount(0), compId(nullptr), graph(g),
        searchStack(nullptr) {
    if (g == nullptr)
      std::cout << "ConnectedComponent :: ConnectedComponent: graph is null. Using 0 vertices."
                << std::endl;
    else
      N = g->vertexCount();
    wasVisited = new bool[N];
    compId = new std::int32_t[N];
    searchStack = new const Node *[N];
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

  // Gives `vid` and every vertex reachable from it through unvisited
  // vertices the number componentCount, following cells in list order and
  // each to its full depth before the next, as a recursive search would,
  // but on an explicit stack. With debug set it first writes a trace line.
  // A bad vid, or a g that is null or not of N vertices, is reported and
  // changes nothing.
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
    // Each cell is a cache miss, and walking one list is a chain of them.
    // To overlap them, a few walks run ahead, one step per cell the search
    // looks at, along lists the search will come back to: the rest of a level
    // it leaves for a neighbour, and levels it will return to. They only read
    // and prefetch live cells, so where they go changes no result.
    const Node *ahead[kWalksAhead] = {};
    unsigned started = 0, turn = 0;
    auto walkAhead = [&](const Node *from) {
      __builtin_prefetch(from);
      ahead[started++ % kWalksAhead] = from;
    };
    while (depth > 0) {
      const Node *cell = searchStack[depth - 1];
      const Node *next = cell->next;
      // Move this level on before descending, so that the search resumes
      // there once the neighbour's subtree is done.
      if (next != nullptr)
        searchStack[depth - 1] = next;
      else if (--depth >= static_cast<std::int32_t>(kWalksAhead))
        walkAhead(searchStack[depth - kWalksAhead]);
      if (!wasVisited[cell->id]) {
        if (next != nullptr)
          walkAhead(next);
        if (const Node *head = enter(g, cell->id))
          searchStack[depth++] = head;
      }
      const Node *&walk = ahead[turn++ % kWalksAhead];
      if (walk != nullptr) {
        walk = walk->next;
        __builtin_prefetch(walk);
      }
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
