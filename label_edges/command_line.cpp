/*
 * Turns the arguments into an Options and answers the runs that label nothing. readOptions walks
 * the arguments once, gathering inputs itself and handing each option to readOption, which may
 * also take the argument after it as a value. The first thing wrong ends the walk and comes back
 * as a Failure without a place; an empty Outcome means the line can be used.
 * answerWithoutLabelling then turns a failure, or a request for help or the version, into output
 * and an exit status.
 */
#include "command_line.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <iostream>

#ifndef LABEL_EDGES_VERSION
// Has to be a string literal where the build defines it, since it is joined to the literals beside
// it at compile time.
#define LABEL_EDGES_VERSION "unknown"
#endif

namespace label_edges {

namespace {

// The usage line of the program named `name`, which reads standard input for "-" where
// `readsStandardInput`.
std::string usage(const std::string &name, bool readsStandardInput) {
  return "usage: " + name +
         " [--labels OUT] [--components OUT] [--vertices FILE] [--names] [--delimiter C]"
         " [--header] [--memory SIZE] [--progress]" +
         (readsStandardInput ? "" : " [--spread]") + " FILE..." +
         (readsStandardInput ? "  (FILE - reads standard input)" : "");
}

// Names in the usage line and here must agree with those readOption compares against, as nothing
// ties the three together.
std::string help(bool readsStandardInput) {
  return std::string(
             "Labels the connected components of the graph in FILE, a text edge list of one edge "
             "a line,\nand prints its vertices, edges, components and the sizes of the ten "
             "largest. Several FILEs\nare read as one list") +
         (readsStandardInput ? "; - reads standard input" : ", shared among the ranks") +
         ". Files may be gzip- or zstd-compressed.\n"
         "\n"
         "  --labels OUT    also write \"<vertex> <component>\" for every vertex to OUT, replaced\n"
         "                  once the run succeeds; OUT - writes them to standard output, in place\n"
         "                  of the summary\n"
         "  --components OUT\n"
         "                  also write \"<component> <size> <first vertex>\" for every component\n"
         "                  to OUT, largest first, replaced as --labels OUT is\n"
         "  --vertices FILE also take every id (or name) of FILE, one a line, as a vertex,\n"
         "                  whether or not an edge names it\n"
         "  --names         take every field as a name, not as a whole number\n"
         "  --delimiter C   fields are apart by the byte C (for example , or ;), not by blanks\n"
         "  --header        skip the first line of each FILE\n"
         "  --memory SIZE   label within SIZE bytes (K, M, G or T: 1024, 1024^2, ...) and a\n"
         "                  little more, however many edges there are\n"
         "  --progress      show how far the run has come on standard error, whatever it is\n" +
         (readsStandardInput
              ? ""
              : "  --spread        keep each id or name on one rank only, for more vertices than\n"
                "                  one rank holds; taken anyway where SIZE is too small for "
                "them\n") +
         "  -h, --help      show this help\n"
         "  --version       show the version\n";
}

Failure wrong(std::string what) {
  return {"", std::move(what)};
}

// Writes `text` on standard output: 0, or 1 with a message when it cannot be written.
int writeOut(const std::string &text) {
  // Flushed before the stream is tested, so that a write error shows here and not after the status
  // is chosen.
  std::cout << text << std::flush;
  if (std::cout)
    return 0;
  report({"standard output", systemReason(errno)});
  return 1;
}

// Reads the option `arg` and its value, the next argument `next` where it takes one and was
// not given as --option=value, into `options`; `tookNext` tells whether it took `next`.
Outcome readOption(std::string arg, const char *next, bool &tookNext, Options &options) {
  // Stays unset without '=', while "--labels=" sets it to an empty string, which valueOf turns
  // into a missing value instead of reaching for the next argument.
  std::optional<std::string> value; // given as --option=value
  const std::size_t equals = arg.find('=');
  // Splits at the first '=', so "--delimiter==" gives the value "=" and a path may hold further
  // ones. Arguments with a single dash are left whole.
  if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    value = arg.substr(equals + 1);
    arg.resize(equals);
  }
  // The option's value, given after '=' or as the next argument; none when empty.
  const auto valueOf = [&]() -> std::optional<std::string> {
    // The next argument is taken whatever it looks like: "--labels --names" writes to a file
    // called "--names".
    if (!value && next != nullptr) {
      value = next;
      tookNext = true;
    }
    if (!value || value->empty())
      return std::nullopt;
    return value;
  };
  if (arg == "--labels" || arg == "--components" || arg == "--vertices") {
    // A reference to the chosen field, so one branch fills all three; an option already set is
    // refused rather than replaced.
    std::optional<std::string> &path = arg == "--labels"       ? options.labels
                                       : arg == "--components" ? options.components
                                                               : options.vertices;
    if (path)
      return wrong(arg + " given twice");
    path = valueOf();
    if (!path)
      return wrong(arg + (arg == "--vertices" ? " needs FILE" : " needs OUT"));
  } else if (arg == "--memory") {
    const std::optional<std::string> size = valueOf();
    if (!size)
      return wrong("--memory needs SIZE");
    const std::optional<std::uint64_t> bytes = readSize(*size);
    if (!bytes)
      return wrong("--memory takes a size such as 512M or 4G, not '" + shown(*size) + "'");
    // Keeps the size as typed beside its bytes. A later --memory replaces an earlier one.
    options.memory = Budget{*bytes, *size};
  } else if (arg == "--delimiter") {
    std::optional<std::string> c = valueOf();
    if (!c)
      return wrong("--delimiter needs C");
    // Backslash and t, two characters, stand for a tab, which is awkward to type in a shell.
    if (*c == "\\t")
      *c = "\t";
    if (c->size() != 1 || (*c)[0] == '\n' || (*c)[0] == '\r')
      return wrong("--delimiter takes one byte other than a line end, not '" + shown(*c) + "'");
    // Cannot be '\0', which an argument never holds and which in Syntax means fields apart by
    // blanks.
    options.syntax.delimiter = (*c)[0];
  } else if (value) {
    // Stands after the options that take a value and before the flags, so "--header=yes" is
    // refused instead of being read as --header.
    return wrong(arg + " takes no value");
  } else if (arg == "--names") {
    options.syntax.names = true;
  } else if (arg == "--header") {
    options.syntax.header = true;
  } else if (arg == "--progress") {
    options.progress = true;
  } else if (arg == "--spread") {
    options.spread = true;
  } else if (arg == "-h" || arg == "--help") {
    options.action = Options::Action::help;
  } else if (arg == "--version") {
    options.action = Options::Action::version;
  } else {
    return wrong("unknown option " + shown(arg));
  }
  return std::nullopt;
}

} // namespace

// Reads digits, then an optional unit letter, then an optional B or iB, in either case. For "4GiB"
// the number is 4 and the suffix "GIB"; G sets the shift to 30 and leaves "IB", taken as "B",
// giving 4294967296. "4iB" fails, as iB needs a letter before it.
std::optional<std::uint64_t> readSize(const std::string &text) {
  std::uint64_t number = 0;
  const char *const end = text.data() + text.size();
  const auto [unit, error] = std::from_chars(text.data(), end, number);
  // No digits at the start, so also a sign or a blank, or a number past 64 bits.
  if (error != std::errc() || unit == text.data())
    return std::nullopt;
  std::string suffix(unit, end);
  for (char &c : suffix)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string units = "KMGT";
  unsigned shift = 0;
  if (!suffix.empty() && units.find(suffix[0]) != std::string::npos) {
    // The letter's place in units gives the power of 1024: K is 0 and shifts by 10, T is 3 and
    // shifts by 40.
    shift = 10 * (1 + static_cast<unsigned>(units.find(suffix[0])));
    suffix.erase(0, 1);
    if (suffix == "IB")
      suffix = "B";
  }
  if (!suffix.empty() && suffix != "B")
    return std::nullopt;
  // Tested before shifting, which would silently drop the high bits: with T the largest number let
  // through is 16777215.
  if (number > (UINT64_MAX >> shift))
    return std::nullopt;
  return number << shift;
}

// Options and files may come in any order. Expects `options` fresh, since inputs are appended and
// paths already set count as given twice; after a failure it holds what was read so far.
Outcome readOptions(int argc, char **argv, Options &options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is an input, not an option. After "--" everything is an input, so a file whose
    // name starts with a dash can be given.
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      if (arg.empty())
        return wrong("FILE is empty");
      if (arg == "-" && std::count(options.inputs.begin(), options.inputs.end(), "-") > 0)
        return wrong("- (standard input) given twice");
      options.inputs.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else {
      bool tookNext = false;
      if (Outcome failure =
              readOption(arg, i + 1 < argc ? argv[i + 1] : nullptr, tookNext, options))
        return failure;
      // Steps over the argument readOption used as a value, which would otherwise be read again as
      // a file or an option.
      i += tookNext ? 1 : 0;
    }
  }
  // Help and version need no FILE, but a wrong option elsewhere on the line still fails before
  // they are answered.
  if (options.action == Options::Action::label && options.inputs.empty())
    return wrong("missing FILE");
  // Compares the names as typed, so "-" for both is refused too. The first test is needed because
  // two unset options also compare equal.
  if (options.labels && options.labels == options.components)
    return wrong("--labels and --components name one file; give each its own");
  return std::nullopt;
}

// Gives 2 for a wrong command line, else what writeOut gives. To be called only with a failure or
// an action other than label: anything that is neither a failure nor help gets the version.
int answerWithoutLabelling(const Options &options, const Outcome &wrong, bool readsStandardInput) {
  if (wrong) {
    report(*wrong);
    std::cerr << usage(programName(), readsStandardInput) << std::endl;
    return 2;
  }
  if (options.action == Options::Action::help)
    return writeOut(usage(programName(), readsStandardInput) + "\n\n" + help(readsStandardInput));
  return writeOut(std::string(programName()) + " " LABEL_EDGES_VERSION "\n");
}

} // namespace label_edges
