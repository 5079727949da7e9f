// label_edges run as a user runs it: the built program, given files and standard input, its
// standard output, standard error, status and the labels file checked whole.
#include "case_names.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare environ; runLabelEdges passes it on so that the child
// gets this process's environment.
extern char **environ;

namespace {

// A folder of its own for each test, removed afterwards.
class Scratch {
public:
  // mkdtemp writes the unique name over the X's in place, hence the local, writable string. If it
  // fails, folder stays empty, which tells the destructor there is nothing to remove.
  Scratch() {
    std::string pattern = testing::TempDir() + "label_edges.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr)
      folder = pattern;
  }
  // Two copies would hold the same folder, and the first one destroyed would delete it under the
  // other.
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  ~Scratch() {
    if (!folder.empty())
      std::system(("rm -rf '" + folder + "'").c_str());
  }
  std::string path(const std::string &name) const { return folder + "/" + name; }
  // The stream is a temporary, so it is flushed and closed at the end of its statement, before a
  // child can open the file. Binary mode keeps "\r\n" and control bytes as given.
  std::string write(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

private:
  std::string folder;
};

// A file that cannot be opened reads as "", the same as an empty one; a test that must tell the
// two apart uses exists().
std::string readFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool exists(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

struct Ran {
  // Stays -1 if the program could not be started or was ended by a signal, so it matches none of
  // the statuses 0, 1 and 2 that the tests expect.
  int status = -1;
  std::string out, err;
};

// Runs label_edges with `args`, standard input read from `stdinPath`.
Ran runLabelEdges(const Scratch &scratch, const std::vector<std::string> &args,
                  const std::string &stdinPath = "/dev/null") {
  std::vector<std::string> words = {LABEL_EDGES};
  words.insert(words.end(), args.begin(), args.end());
  // posix_spawn takes writable pointers ending in a null one. These point into the strings of
  // `words`, so `words` must neither change nor go away before the spawn.
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  // Both streams go to files in the scratch folder, so a child with much to say cannot block on a
  // full pipe. A later run in the same folder truncates them, which is why Ran keeps the text
  // itself.
  const std::string out = scratch.path("stdout"), err = scratch.path("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  Ran run;
  // posix_spawn returns 0 or an error number, and takes argv[0] as a path without searching PATH.
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // WEXITSTATUS has a meaning only for a child that exited by itself, so WIFEXITED is asked
    // first. Waiting here also means the output files are complete when they are read below.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
      run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

const std::string kUsage =
    "usage: label_edges [--labels OUT] FILE  (FILE - reads standard input)\n";

// One input, and what label_edges must make of it: the summary, or the error line after
// "label_edges: <file>:" (the file named in the test's own folder).
struct InputCase {
  const char *name;
  std::string text;
  std::string summary; // empty for a bad input
  std::string error;   // after the file's name
};

// `largest` brings a space before each size, so that a graph without vertices ends in a bare
// "largest". For example, summary(5, 3, 2, " 3 2") gives "vertices 5", "edges 3", "components 2"
// and "largest 3 2", a line each.
std::string summary(int vertices, int edges, int components, const std::string &largest) {
  return "vertices " + std::to_string(vertices) + "\nedges " + std::to_string(edges) +
         "\ncomponents " + std::to_string(components) + "\nlargest" + largest + "\n";
}

class InputForms : public testing::TestWithParam<InputCase> {};

TEST_P(InputForms, GiveTheirSummaryOrTheirLine) {
  const InputCase &c = GetParam();
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", c.text);
  const Ran run = runLabelEdges(scratch, {file});
  // An empty summary marks a bad input. The inputs without edges do not fall in here, since their
  // expected summary is four lines of text with zero counts.
  if (c.summary.empty()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "label_edges: " + file + ":" + c.error + "\n");
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary);
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, InputForms,
    testing::Values(
        InputCase{"CommentsAndBlankLines", "# a graph\n0 1\n\n1 2\n% more\n5 6\n",
                  summary(5, 3, 2, " 3 2"), ""},
        InputCase{"TabsAndFurtherFields", "0\t1\t0.5\n1  2 weight 7\n", summary(3, 2, 1, " 3"), ""},
        InputCase{"WindowsLineEnds", "0 1\r\n2 3\r\n\r\n# x\r\n", summary(4, 2, 2, " 2 2"), ""},
        InputCase{"LeadingBlanksAndIndentedComments", "   # x\n \t7 8\n", summary(2, 1, 1, " 2"),
                  ""},
        InputCase{"SelfLoopsAndRepeatsKept", "3 3\n3 4\n4 3\n", summary(2, 3, 1, " 2"), ""},
        InputCase{"NoFinalNewline", "10 20", summary(2, 1, 1, " 2"), ""},
        InputCase{"Empty", "", summary(0, 0, 0, ""), ""},
        InputCase{"OnlyComments", "# nothing\n%\n", summary(0, 0, 0, ""), ""},
        InputCase{"LargestId", "9223372036854775807 0\n", summary(2, 1, 1, " 2"), ""},
        InputCase{"IdsFarApart", "5000000000 3\n3 77\n", summary(3, 2, 1, " 3"), ""},
        InputCase{"TenLargestOfTwelve",
                  "0 1\n2 3\n4 5\n6 7\n8 9\n10 11\n12 13\n14 15\n16 17\n18 19\n20 21\n22 23\n"
                  "22 24\n",
                  summary(25, 13, 12, " 3 2 2 2 2 2 2 2 2 2"), ""},
        InputCase{"OneId", "0 1\n5\n", "", "2: expected two ids, found one"},
        InputCase{"OneIdThenBlanks", "5 \t\r\n", "", "1: expected two ids, found one"},
        InputCase{"NegativeId", "0 -3\n", "", "1: id -3 is negative"},
        InputCase{"IdOverTheLargest", "# c\n9223372036854775808 1\n", "",
                  "2: id 9223372036854775808 is over 9223372036854775807"},
        InputCase{"IdOfTwentyFiveDigits", "1 1234567890123456789012345\n", "",
                  "1: id 1234567890123456789012345 is over 9223372036854775807"},
        InputCase{"Words", "a b\n", "", "1: 'a' is not an id"},
        InputCase{"CommaBetween", "1,2\n", "", "1: '1,2' is not an id"},
        InputCase{"LettersAfterAnId", "1 2x\n", "", "1: '2x' is not an id"},
        InputCase{"PlusSign", "+1 2\n", "", "1: '+1' is not an id"},
        InputCase{"Decimal", "1.5 2\n", "", "1: '1.5' is not an id"},
        InputCase{"ControlBytes", std::string("1 \x01\x02\n", 5), "", "1: '\?\?' is not an id"}),
    CaseName());

TEST(LabelEdges, ReadsStandardInputForADash) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n2 1\n");
  // The file is opened as the child's descriptor 0, and its name is not among the arguments, so
  // errors can only call it "(standard input)".
  const Ran run = runLabelEdges(scratch, {"-"}, file);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, summary(3, 2, 1, " 3"));
  const std::string bad = scratch.write("bad.txt", "0 1\nx\n");
  const Ran failed = runLabelEdges(scratch, {"-"}, bad);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "label_edges: (standard input):2: 'x' is not an id\n");
}

TEST(LabelEdges, ReadsAPipe) {
  Scratch scratch;
  // This goes through a shell because runLabelEdges can only give a named path as standard input.
  // The doubled backslashes leave "\n" for printf to turn into line ends, and the status of the
  // pipeline is that of its last command, label_edges.
  const std::string command =
      std::string("printf '1 2\\n3 4\\n' | ") + LABEL_EDGES + " - > " + scratch.path("out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(scratch.path("out")), summary(4, 2, 2, " 2 2"));
}

TEST(LabelEdges, FilesThatCannotBeReadGiveTheSystemsReason) {
  Scratch scratch;
  const Ran missing = runLabelEdges(scratch, {scratch.path("missing.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "label_edges: " + scratch.path("missing.txt") + ": No such file or directory\n");
  // path("") is the scratch folder itself with a slash at the end: it exists, but cannot be read
  // as a file.
  const Ran folder = runLabelEdges(scratch, {scratch.path("")});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "label_edges: " + scratch.path("") + ": Is a directory\n");
}

TEST(LabelEdges, WrongInvocationsGiveTheUsage) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n");
  // In turn: no arguments, an option without its value, the same after a file, an empty labels
  // name, two files, an unknown option, and --labels twice. `file` is a good input, so status 2
  // can come only from the arguments; bad input and unreadable files give 1.
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{},
                                             {"--labels"},
                                             {file, "--labels"},
                                             {"--labels", "", file},
                                             {file, file},
                                             {"--bogus", file},
                                             {"--labels", "a", "--labels", "b", file}}) {
    const Ran run = runLabelEdges(scratch, args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kUsage);
  }
  // Help that was asked for goes to standard output with status 0, while the same text after a
  // mistake goes to standard error.
  const Ran help = runLabelEdges(scratch, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, kUsage);
  // After "--", a name that looks like an option is a file.
  const Ran dashed = runLabelEdges(scratch, {"--", "--labels"});
  // Status 1 instead of 2 shows that the arguments were accepted and that opening the file failed.
  // The name is relative, so the test needs a working directory without a file called "--labels".
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, "label_edges: --labels: No such file or directory\n");
}

TEST(LabelEdges, LabelsFileHoldsEveryIdInOrderOnceTheLabellingIsDone) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "90 7\n3 3\n7 12\n500 3\n");
  const std::string out = scratch.path("labels.txt");
  const Ran run = runLabelEdges(scratch, {"--labels", out, file});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, summary(5, 4, 2, " 3 2"));
  // The ids appear as 90, 7, 3, 12, 500. Component 0 starts at 90 and takes in 7 and 12; component
  // 1 starts at 3 and takes in 500. The lines are in numeric order of id, not in order of
  // appearance, and 12 comes before 90 as a number.
  EXPECT_EQ(readFile(out), "3 1\n7 0\n12 0\n90 0\n500 1\n");
  // A bad input leaves no file behind, and an old one as it was.
  std::ofstream(out) << "old\n";
  // The first line is good and the second bad, so the failure comes after an edge has already been
  // given.
  const std::string bad = scratch.write("bad.txt", "1 2\n-1 0\n");
  const Ran failed = runLabelEdges(scratch, {"--labels", out, bad});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(readFile(out), "old\n");
  const Ran noFile = runLabelEdges(scratch, {"--labels", scratch.path("new.txt"), bad});
  EXPECT_EQ(noFile.status, 1);
  // readFile would return "" for a missing file and for an empty one, so the check has to be on
  // the file's existence.
  EXPECT_FALSE(exists(scratch.path("new.txt")));
}

TEST(LabelEdges, LabelsFileThatCannotBeMadeFailsBeforeTheWork) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n");
  const std::string out = scratch.path("no/such/folder/labels.txt");
  // The input is good, so the missing folders are the one cause of failure; the empty standard
  // output shows that no summary was printed first.
  const Ran run = runLabelEdges(scratch, {"--labels", out, file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "label_edges: " + out + ": No such file or directory\n");
}

// A union-find over the ids in the order they first appear, the reference the labels of a
// large generated file are checked against.
class UnionFind {
public:
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  // Halves the path as it climbs: each step points v at its grandparent and moves there. With 0 ->
  // 1 -> 2 -> 3, find(0) sets parent[0] to 2, goes to 2, and returns 3. Roots stay roots, so sets
  // do not change.
  std::size_t find(std::size_t v) {
    while (parent[v] != v)
      v = parent[v] = parent[parent[v]];
    return v;
  }
  // Self-loops and repeated edges set a root's parent to itself, which changes nothing. Which root
  // survives depends on the order of joins, so the test numbers the components separately.
  void join(std::size_t a, std::size_t b) { parent[find(a)] = find(b); }

private:
  // A vertex is the root of its set exactly when it is its own parent.
  std::vector<std::size_t> parent;
};

// Ids drawn from 0 to `idRange`, sparse (64-bit) or dense, in a file with every form of line.
class GeneratedFile : public testing::TestWithParam<std::uint64_t> {};

TEST_P(GeneratedFile, AgreesWithAUnionFind) {
  const std::uint64_t idRange = GetParam();
  // Seeding with the parameter makes the file the same on every run, so a failure can be repeated.
  std::mt19937_64 rng(idRange);
  constexpr int kVertices = 60'000, kEdges = 45'000;
  std::vector<std::uint64_t> pool(kVertices);
  // The remainder keeps ids below idRange, and so within what label_edges accepts even for
  // INT64_MAX. Edges draw from this pool so that ids recur and components grow even when the range
  // is sparse.
  for (std::uint64_t &id : pool)
    id = rng() % idRange;
  std::ostringstream text;
  text << "# generated\n";
  std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
  for (int i = 0; i < kEdges; ++i) {
    const std::uint64_t v = pool[rng() % kVertices], w = pool[rng() % kVertices];
    edges.emplace_back(v, w);
    const char *const separators[] = {" ", "\t", "  ", " \t"};
    // The periods 7, 4, 5 and 3 share no factor, so any 420 edges in a row show every combination
    // of indent, separator, third field and line end.
    text << (i % 7 == 0 ? "  " : "") << v << separators[i % 4] << w << (i % 5 == 0 ? " 1.0" : "")
         << (i % 3 == 0 ? "\r\n" : "\n");
    if (i % 1000 == 0)
      text << "% a comment\n\n";
  }
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", text.str());
  const std::string out = scratch.path("labels.txt");
  const Ran run = runLabelEdges(scratch, {"--labels", out, file});
  ASSERT_EQ(run.status, 0) << run.err;

  std::map<std::uint64_t, std::size_t> firstSeen; // id -> its place in order of appearance
  // The size is taken before the insertion, and emplace leaves an id already present alone, so
  // each id keeps the count of distinct ids before it. Edges (90, 7) and (7, 12) give 90 -> 0, 7
  // -> 1, 12 -> 2.
  for (const auto &[v, w] : edges)
    for (const std::uint64_t id : {v, w})
      firstSeen.emplace(id, firstSeen.size());
  UnionFind sets(firstSeen.size());
  for (const auto &[v, w] : edges)
    sets.join(firstSeen[v], firstSeen[w]);
  // Components are numbered as their first vertex to appear is met.
  std::vector<std::uint64_t> byAppearance(firstSeen.size());
  for (const auto &[id, place] : firstSeen)
    byAppearance[place] = id;
  std::map<std::size_t, int> numberOfSet;
  std::map<std::uint64_t, int> expected;
  std::vector<long> sizes;
  for (const std::uint64_t id : byAppearance) {
    const std::size_t set = sets.find(firstSeen[id]);
    // A root met for the first time gets the next free number; a known one keeps its own. Walking
    // byAppearance instead of the id-ordered map is what makes these numbers follow appearance.
    const auto [found, isNew] = numberOfSet.emplace(set, static_cast<int>(numberOfSet.size()));
    // The new number equals sizes.size() at this point, so the added zero is that component's
    // counter.
    if (isNew)
      sizes.push_back(0);
    ++sizes[static_cast<std::size_t>(found->second)];
    expected[id] = found->second;
  }
  // Sorting through reverse iterators puts the largest first. From here on, an index into sizes is
  // no longer a component number.
  std::sort(sizes.rbegin(), sizes.rend());
  std::string largest;
  for (std::size_t i = 0; i < std::min<std::size_t>(10, sizes.size()); ++i)
    largest += " " + std::to_string(sizes[i]);
  EXPECT_EQ(run.out, summary(static_cast<int>(firstSeen.size()), kEdges,
                             static_cast<int>(numberOfSet.size()), largest));

  std::istringstream written(readFile(out));
  std::string line;
  // `expected` is ordered by id, so reading the file alongside it checks the order of the lines as
  // well as the labels. ASSERT stops at the first difference, since one missing line would make
  // those after it differ too.
  for (const auto &[id, number] : expected) {
    ASSERT_TRUE(std::getline(written, line)) << "no line for id " << id;
    ASSERT_EQ(line, std::to_string(id) + " " + std::to_string(number));
  }
  EXPECT_FALSE(std::getline(written, line)) << "a line past the last id: " << line;
}

// With 80,000 possible ids the 60,000 draws often coincide; with INT64_MAX they are spread over
// the 64-bit range and hardly ever do.
INSTANTIATE_TEST_SUITE_P(LabelEdges, GeneratedFile,
                         testing::Values(std::uint64_t{80'000}, std::uint64_t{INT64_MAX}),
                         [](const testing::TestParamInfo<std::uint64_t> &c) {
                           return c.param == INT64_MAX ? "SparseIds" : "DenseIds";
                         });

} // namespace
