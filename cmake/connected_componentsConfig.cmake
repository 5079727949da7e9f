# find_package(connected_components) gives connected_components::classes, which puts the
# installed main.cpp on the include path, asks for C++17 and leaves out the entry point.
include(${CMAKE_CURRENT_LIST_DIR}/connected_componentsTargets.cmake)
