#include "failure.hpp"

#include <cstring>
#include <iostream>
#include <utility>

namespace label_edges {

Failure outOfMemory(std::string where) {
  return {std::move(where), "not enough memory"};
}

void report(const Failure &failure) {
  std::cerr << "label_edges: ";
  if (!failure.where.empty())
    std::cerr << failure.where << ": ";
  std::cerr << failure.what << std::endl;
}

std::string systemReason(int error) {
  return std::strerror(error);
}

} // namespace label_edges
