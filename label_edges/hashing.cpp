#include "hashing.hpp"

#include <unistd.h>

#include <ctime>
#include <exception>
#include <iterator>

namespace label_edges {

RandomWords::RandomWords() {
  std::uint32_t words[6] = {};
  try {
    std::random_device device;
    for (std::uint32_t &word : words)
      word = device();
  } catch (const std::exception &) {
    // No source of entropy: the clock and where the stack lies still differ from run to run.
    words[0] = static_cast<std::uint32_t>(std::time(nullptr));
    words[1] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&words));
    words[2] = static_cast<std::uint32_t>(getpid());
  }
  std::seed_seq seed(std::begin(words), std::end(words));
  engine.seed(seed);
}

TabulationHash::TabulationHash(RandomWords &random) {
  for (auto &table : tables)
    for (std::uint64_t &word : table)
      word = random();
}

} // namespace label_edges
