#include "labelling.hpp"

#include <cerrno>

namespace label_edges {

Outcome checkAtStart(const Options &options, std::optional<LabelsOutput> *labels) {
  if (options.memory)
    if (Outcome refused = PieceSizes::refusal(*options.memory))
      return refused;
  if (labels != nullptr && options.labels) {
    labels->emplace();
    if (Outcome refused = (*labels)->open(*options.labels, InputsAtStart(options.inputs).files)) {
      labels->reset();
      return refused;
    }
  }
  return std::nullopt;
}

Outcome writeSummary(const Results &results) {
  std::cout << "vertices " << results.vertices << "\nedges " << results.edges << "\ncomponents "
            << results.components << "\nlargest";
  for (const std::int64_t size : results.largest)
    std::cout << ' ' << size;
  std::cout << std::endl;
  if (!std::cout)
    return Failure{"standard output", systemReason(errno)};
  return std::nullopt;
}

} // namespace label_edges
