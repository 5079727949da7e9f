// Runs a measurement in a child process of its own, so that it starts from
// a copy of the parent's heap, not from one another measurement left.
#pragma once

#include "contenders.hpp"

#include <optional>
#include <string>

// What a child gave: its measurement, or why there is none.
struct ChildResult {
  std::optional<Measurement> measurement;
  std::string failure;
};

ChildResult measureInChild(const Contender &contender, const EdgeList &list);
