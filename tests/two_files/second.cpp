// The other source file of the program that first.cpp starts.
#include "main.cpp"

std::int32_t componentsOfAPath(std::int32_t n) {
  Graph g(n);
  for (std::int32_t v = 0; v + 1 < n; ++v)
    g.addEdge(v, v + 1);
  const ConnectedComponent cc(&g, false);
  return cc.getComponentCount();
}
