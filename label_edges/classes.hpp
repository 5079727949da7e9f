// The classes label_edges labels with: Node, Graph and ConnectedComponent, without the
// program's entry point. The one place the parts take them from.
#pragma once

#ifndef CONNECTED_COMPONENTS_NO_MAIN
#define CONNECTED_COMPONENTS_NO_MAIN
#endif
#include "main.cpp"
