// Labels a graph of one's own with the classes of main.cpp. The target
// connected_components::classes leaves out the program's entry point; without
// CMake, define CONNECTED_COMPONENTS_NO_MAIN before the include.
#include "main.cpp"

#include <iostream>

int main() {
  // Edges 0-1, 1-2 and 3-4, as pairs; vertex 5 has none.
  const std::int32_t edges[] = {0, 1, 1, 2, 3, 4};
  Graph g(6, 3, edges);
  const ConnectedComponent cc(&g, false);
  std::cout << cc.getComponentCount() << " components; 0 and 2 "
            << (cc.isConnectedComponent(0, 2, false) ? "are" : "are not")
            << " connected; 4 is in component " << cc.getComponentId(4, false) << std::endl;
}
