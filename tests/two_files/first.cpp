// One of two source files of a program that both include main.cpp, the entry point left out
// by the target they link: every inline member, and every helper it calls, names the same
// entity in both.
#include "main.cpp"

std::int32_t componentsOfAPath(std::int32_t n); // second.cpp

int main() {
  Graph g(4);
  g.addEdge(0, 1);
  const ConnectedComponent cc(&g, false);
  const std::int32_t path = componentsOfAPath(5);
  std::cout << cc.getComponentCount() << " and " << path << std::endl;
  return cc.getComponentCount() == 3 && path == 1 ? 0 : 1;
}
