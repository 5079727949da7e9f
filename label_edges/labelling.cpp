/*
 * Vets a run's options before the work and prints its closing counts, an empty Outcome meaning
 * success.
 */
#include "labelling.hpp"

#include <cerrno>

namespace label_edges {

Outcome checkAtStart(const Options &options, Outputs *outputs) {
  if (options.memory)
    if (Outcome refused = PieceSizes::refusal(*options.memory))
      return refused;
  if (outputs == nullptr)
    return std::nullopt;
  std::vector<std::string> read = options.inputs;
  // The vertices file is read too, so each output is opened against it as well.
  if (options.vertices)
    read.push_back(*options.vertices);
  const InputsAtStart atStart(read);
  for (const auto &[out, path] : {std::pair{&outputs->labels, &options.labels},
                                  std::pair{&outputs->components, &options.components}}) {
    if (!*path)
      continue;
    out->emplace();
    if (Outcome refused = (*out)->open(**path, atStart.files)) {
      // The output that failed is already emplaced, and labels may be open when components fails,
      // so both are emptied.
      outputs->labels.reset();
      outputs->components.reset();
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
  // The flush makes a write error held back by buffering show in the test below.
  std::cout << std::endl;
  if (!std::cout)
    return Failure{"standard output", systemReason(errno)};
  return std::nullopt;
}

} // namespace label_edges
