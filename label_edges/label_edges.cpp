// label_edges: labels the connected components of a graph given as a text edge list, with the
// classes of main.cpp, and prints a summary of four lines; --labels OUT also writes every
// vertex's component to OUT. Its manual page, label_edges.1, says how it is used.
#include "command_line.hpp"
#include "failure.hpp"
#include "id_numbers.hpp"
#include "inputs.hpp"
#include "labelling.hpp"
#include "name_numbers.hpp"
#include "progress.hpp"
#include "standard_streams.hpp"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>

namespace {

using namespace label_edges;

// Labels the inputs, their vertices numbered by Numbers, and writes the results.
template <class Numbers>
Outcome labelAndWrite(const Options &options, Outputs &outputs, Progress &progress) {
  std::string where = shownInputName(options.inputs.front()); // for running out of memory
  try {
    const std::uint64_t totalBytes = InputsAtStart(options.inputs).regularBytes;
    Labelling<Numbers> labelling(options.syntax, options.memory, totalBytes);
    for (const std::string &path : options.inputs) {
      where = shownInputName(path);
      if (Outcome failure = labelling.read(Source{path}, progress, totalBytes))
        return failure;
    }
    if (options.vertices) {
      where = shownInputName(*options.vertices);
      if (Outcome failure =
              labelling.read(Source{*options.vertices}, progress, totalBytes, nullptr, true))
        return failure;
    }
    progress.phase("labelling the last piece", labelling.edgesRead(), "edges read");
    if (Outcome failure = labelling.finish(where))
      return failure;
    // The hint looks at the files' first lines only for names that may be headers.
    const std::vector<typename EdgeReader<Numbers>::FirstLine> none;
    return writeLabelling(labelling.vertexNumbers(), labelling.components(),
                          labelling.components().edgeCount(), outputs, progress,
                          options.syntax.names && !options.syntax.header
                              ? labelling.edgeReader().edgesOnFirstLines()
                              : none);
  } catch (const std::bad_alloc &) {
    return outOfMemory(where);
  }
}

template <class Numbers> int label(const Options &options) {
  Outputs outputs;
  if (Outcome refused = checkAtStart(options, &outputs)) {
    report(*refused);
    return 1;
  }
  const bool terminal = isatty(STDERR_FILENO) == 1;
  Progress progress(options.progress ? Progress::Shown::always
                    : terminal       ? Progress::Shown::onALargeInput
                                     : Progress::Shown::never,
                    terminal);
  if (Outcome failure = labelAndWrite<Numbers>(options, outputs, progress)) {
    progress.clear();
    report(*failure);
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  holdClosedStandardStreams();
  Options options;
  Outcome wrong = readOptions(argc, argv, options);
  if (!wrong && options.spread)
    wrong = Failure{"", "--spread spreads the vertices over the ranks of label_edges_mpi; one "
                        "process keeps them all"};
  if (wrong || options.action != Options::Action::label)
    return answerWithoutLabelling(options, wrong);
  try {
    return options.syntax.names ? label<NameNumbers>(options) : label<IdNumbers>(options);
  } catch (const std::bad_alloc &) {
    report(outOfMemory(shownInputName(options.inputs.front())));
    return 1;
  }
}
