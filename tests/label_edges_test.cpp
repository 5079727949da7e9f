// label_edges run as a user runs it: the built program, given files and standard input, its
// standard output, standard error, status and the labels file checked whole.
#include "case_names.hpp"
#include "sanitizers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#ifdef LABEL_EDGES_ZSTD
#include <zstd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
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

// Where `actual` first differs from `expected`: the line and both texts of it; empty where
// they are the same.
std::string firstDifference(const std::string &actual, const std::string &expected) {
  if (actual == expected)
    return "";
  const auto differ =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first;
  const auto lineStart = std::find(std::make_reverse_iterator(differ), actual.rend(), '\n').base();
  const auto start = static_cast<std::size_t>(lineStart - actual.begin());
  const auto lineOf = [start](const std::string &text) {
    return text.substr(start, std::min<std::size_t>(text.find('\n', start), start + 80) - start);
  };
  return "line " + std::to_string(std::count(actual.begin(), lineStart, '\n') + 1) + ": \"" +
         lineOf(actual) + "\", expected \"" + lineOf(expected) + "\"";
}

struct Ran {
  int status = -1; // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

// How label_edges is run: its standard input and, when not a file of the test's own, its
// standard output.
struct Streams {
  std::string in = "/dev/null";
  std::string out; // empty: a file of the test's own, read into Ran::out
};

// label_edges' command line with `args`, or with `program` in its place that of another
// program, as exec takes it: the words, and pointers to them.
struct CommandLine {
  std::vector<std::string> words;
  std::vector<char *> argv;

  explicit CommandLine(const std::vector<std::string> &args,
                       const std::vector<std::string> &program = {LABEL_EDGES})
      : words(program) {
    words.insert(words.end(), args.begin(), args.end());
    argv.reserve(words.size() + 1);
    for (std::string &word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
  }
};

// Starts label_edges with `args`; its standard output and error go to the files named.
pid_t startLabelEdges(const std::vector<std::string> &args, const std::string &in,
                      const std::string &out, const std::string &err,
                      const std::vector<std::string> &program = {LABEL_EDGES}) {
  CommandLine command(args, program);
  char *const *argv = command.argv.data();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0)
    child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// The exit status of `child`, or 128 + the signal that ended it; -1 when it cannot be had.
int statusOf(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs label_edges with `args`. Its standard output and error are kept outside the test's
// folder, so that the folder holds only what the run left there.
Ran runLabelEdges(const std::vector<std::string> &args, const Streams &streams = {},
                  const std::vector<std::string> &program = {LABEL_EDGES}) {
  static const Scratch streamFiles;
  const std::string out = streams.out.empty() ? streamFiles.path("stdout") : streams.out;
  const std::string err = streamFiles.path("stderr");
  Ran run;
  run.status = statusOf(startLabelEdges(args, streams.in, out, err, program));
  if (streams.out.empty())
    run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

// The names in a folder, sorted: what a run left there.
std::vector<std::string> namesIn(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (const dirent *entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

// Runs `command` under sh with the scratch folder as its working folder: its status, 128 and
// the signal for one that a signal ended, and its standard error in `err`.
int runShell(const Scratch &scratch, const std::string &command, std::string &err) {
  const std::string errFile = scratch.path("shell.err");
  const int status = std::system(
      ("cd '" + scratch.path("") + "' && { " + command + "; } 2>'" + errFile + "'").c_str());
  err = readFile(errFile);
  std::remove(errFile.c_str());
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kUsage =
    "usage: label_edges [--labels OUT] [--components OUT] [--vertices FILE] [--names] "
    "[--delimiter C] [--header] [--memory SIZE] [--progress] FILE...  (FILE - reads standard "
    "input)\n";

// `text` as one gzip member, made by zlib.
std::string gzipped(const std::string &text, int level = 6) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

#ifdef LABEL_EDGES_ZSTD
// `text` as one zstd frame, with its checksum.
std::string zstdCompressed(const std::string &text, bool checksum = true) {
  ZSTD_CCtx *context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size()));
  ZSTD_freeCCtx(context);
  return out;
}
#endif

// One input, and what label_edges must make of it: the summary and, when given, the labels
// file, or the error line after "label_edges: <file>:" (the file named in the test's own
// folder).
struct InputCase {
  const char *name;
  std::vector<std::string> options;
  std::string text;
  std::string summary; // empty for a bad input
  std::string error;   // after the file's name
  std::string labels;  // empty: not checked
};

// `largest` brings a space before each size, so that a graph without vertices ends in a bare
// "largest". For example, summary(5, 3, 2, " 3 2") gives "vertices 5", "edges 3", "components 2"
// and "largest 3 2", a line each.
std::string summary(int vertices, int edges, int components, const std::string &largest) {
  return "vertices " + std::to_string(vertices) + "\nedges " + std::to_string(edges) +
         "\ncomponents " + std::to_string(components) + "\nlargest" + largest + "\n";
}

// `count` lines "i i+1", a path through count + 1 vertices.
std::string plainLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  return text;
}

class InputForms : public testing::TestWithParam<InputCase> {};

TEST_P(InputForms, GiveTheirSummaryOrTheirLine) {
  const InputCase &c = GetParam();
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", c.text);
  std::vector<std::string> args = c.options;
  if (!c.labels.empty())
    args.insert(args.end(), {"--labels", scratch.path("labels.txt")});
  args.push_back(file);
  const Ran run = runLabelEdges(args);
  if (c.summary.empty()) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "label_edges: " + file + ":" + c.error + "\n");
    EXPECT_EQ(namesIn(scratch.path("")), Names{"edges.txt"});
  } else {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.summary);
    EXPECT_EQ(run.err, "");
    if (!c.labels.empty()) {
      EXPECT_EQ(readFile(scratch.path("labels.txt")), c.labels);
    }
  }
}

const std::string kHeaderHint = "; is it a header? pass --header or start it with #";

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, InputForms,
    testing::Values(
        InputCase{"CommentsAndBlankLines",
                  {},
                  "# a graph\n0 1\n\n1 2\n% more\n5 6\n",
                  summary(5, 3, 2, " 3 2"),
                  "",
                  ""},
        InputCase{"TabsAndFurtherFields",
                  {},
                  "0\t1\t0.5\n1  2 weight 7\n",
                  summary(3, 2, 1, " 3"),
                  "",
                  ""},
        InputCase{
            "WindowsLineEnds", {}, "0 1\r\n2 3\r\n\r\n# x\r\n", summary(4, 2, 2, " 2 2"), "", ""},
        InputCase{
            "OldMacLineEnds", {}, "0 1\r2 3 0.5\r\r# x\r4 5", summary(6, 3, 3, " 2 2 2"), "", ""},
        InputCase{"ByteOrderMark",
                  {},
                  "\xEF\xBB\xBF"
                  "1 2\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  ""},
        InputCase{"LeadingBlanksAndIndentedComments",
                  {},
                  "   # x\n \t7 8\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  ""},
        InputCase{"SelfLoopsAndRepeatsKept", {}, "3 3\n3 4\n4 3\n", summary(2, 3, 1, " 2"), "", ""},
        InputCase{"NoFinalNewline", {}, "10 20", summary(2, 1, 1, " 2"), "", ""},
        InputCase{"Empty", {}, "", summary(0, 0, 0, ""), "", ""},
        InputCase{"OnlyComments", {}, "# nothing\n%\n", summary(0, 0, 0, ""), "", ""},
        InputCase{"LargestId",
                  {},
                  "9223372036854775807 0\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  "0 0\n9223372036854775807 0\n"},
        // Numbered densely, then in the table: vertex 0 is counted once.
        InputCase{"DenseThenSparse",
                  {},
                  "0 1\n9223372036854775807 0\n",
                  summary(3, 2, 1, " 3"),
                  "",
                  "0 0\n1 0\n9223372036854775807 0\n"},
        // The dense table holds ids below 65536 + half the input's bytes: 65539 is its last
        // entry, 65540 the first id past it.
        InputCase{"LastDenseId", {}, "65539 0\n", summary(2, 1, 1, " 2"), "", "0 0\n65539 0\n"},
        InputCase{"FirstIdPastTheDenseTable",
                  {},
                  "65540 0\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  "0 0\n65540 0\n"},
        InputCase{"IdsFarApart", {}, "5000000000 3\n3 77\n", summary(3, 2, 1, " 3"), "", ""},
        InputCase{"TenLargestOfTwelve",
                  {},
                  "0 1\n2 3\n4 5\n6 7\n8 9\n10 11\n12 13\n14 15\n16 17\n18 19\n20 21\n22 23\n"
                  "22 24\n",
                  summary(25, 13, 12, " 3 2 2 2 2 2 2 2 2 2"),
                  "",
                  ""},
        InputCase{"Header", {"--header"}, "source target\n1 2\n", summary(2, 1, 1, " 2"), "", ""},
        InputCase{"CommaDelimiter",
                  {"--delimiter", ","},
                  "0,1\n1 , 2,0.5\n# c\n",
                  summary(3, 2, 1, " 3"),
                  "",
                  "0 0\n1 0\n2 0\n"},
        InputCase{"DelimiterAfterEquals",
                  {"--delimiter=;", "--header"},
                  "a;b\n7;8\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  ""},
        InputCase{"Names",
                  {"--names"},
                  "alice bob\nbob carol 0.5\ndave eve\n",
                  summary(5, 3, 2, " 3 2"),
                  "",
                  "alice 0\nbob 0\ncarol 0\ndave 1\neve 1\n"},
        InputCase{"NamesInByteOrder",
                  {"--names"},
                  "b a\nB \xC3\xA9\n10 9\n",
                  summary(6, 3, 3, " 2 2 2"),
                  "",
                  "10 2\n9 2\nB 1\na 0\nb 0\n\xC3\xA9 1\n"},
        InputCase{"NamesWithBlanksApartByADelimiter",
                  {"--names", "--delimiter", ";"},
                  "New York; Boston\nBoston;Chicago\n",
                  summary(3, 2, 1, " 3"),
                  "",
                  "Boston 0\nChicago 0\n\"New York\" 0\n"},
        InputCase{"OneId", {}, "0 1\n5\n", "", "2: expected two ids, found one", ""},
        InputCase{"OneIdThenBlanks", {}, "5 \t\r\n", "", "1: expected two ids, found one", ""},
        InputCase{"OneName", {"--names"}, "a b\nc\n", "", "2: expected two names, found one", ""},
        InputCase{"BadLineAfterWindowsLineEnds",
                  {},
                  "0 1\r\n1 2\r\n\r\n1 x\n",
                  "",
                  "4: 'x' is not an id; names? pass --names",
                  ""},
        InputCase{"BadLineAfterOldMacLineEnds",
                  {},
                  "0 1\r1 2\r\r1 x\r",
                  "",
                  "4: 'x' is not an id; names? pass --names",
                  ""},
        // Lines of two ids are read a batch at a time: a bad line after some batches, and
        // a comment among them, keep their numbers.
        InputCase{"BadLineAfterBatchesOfPlainLines",
                  {},
                  plainLines(150) + "# a comment\n" + plainLines(150) + "1 x\n",
                  "",
                  "302: 'x' is not an id; names? pass --names",
                  ""},
        InputCase{"BadLineAfterAHeader",
                  {"--header"},
                  "a b\n0 1\nx\n",
                  "",
                  "3: expected two ids, found one",
                  ""},
        InputCase{"NegativeId", {}, "0 -3\n", "", "1: id -3 is negative", ""},
        InputCase{"MinusZero", {}, "-0 1\n", "", "1: '-0' is not an id", ""},
        InputCase{"IdOverTheLargest",
                  {},
                  "# c\n9223372036854775808 1\n",
                  "",
                  "2: id 9223372036854775808 is over 9223372036854775807",
                  ""},
        InputCase{"IdOfTwentyFiveDigits",
                  {},
                  "1 1234567890123456789012345\n",
                  "",
                  "1: id 1234567890123456789012345 is over 9223372036854775807",
                  ""},
        InputCase{"HeaderWithoutTheOption",
                  {},
                  "source target\n1 2\n",
                  "",
                  "1: 'source' is not an id" + kHeaderHint,
                  ""},
        InputCase{"NamesWithoutTheOption",
                  {},
                  "1 2\nalice bob\n",
                  "",
                  "2: 'alice' is not an id; names? pass --names",
                  ""},
        InputCase{"CommasWithoutADelimiter",
                  {},
                  "0,1\n",
                  "",
                  "1: expected two ids, found one; fields apart by ','? pass --delimiter ,",
                  ""},
        InputCase{"SemicolonsWithoutADelimiter",
                  {},
                  "0;1 2;3\n",
                  "",
                  "1: '0;1' is not an id; fields apart by ';'? pass --delimiter ;",
                  ""},
        InputCase{"EmptyField",
                  {"--delimiter", ","},
                  "1,,2\n",
                  "",
                  "1: a field is empty; expected two ids",
                  ""},
        InputCase{"QuotedFieldsAsCsvQuotesThem",
                  {"--names", "--delimiter", ","},
                  "\"New York\",Boston\n\"a \"\"b\"\"\" , c\n",
                  summary(4, 2, 2, " 2 2"),
                  "",
                  "Boston 0\n\"New York\" 0\n\"a \"\"b\"\"\" 1\nc 1\n"},
        InputCase{
            "QuotedIds", {"--delimiter", ";"}, "\"1\";\"2\"\n", summary(2, 1, 1, " 2"), "", ""},
        InputCase{"QuoteNotEnded",
                  {"--names", "--delimiter", ","},
                  "\"a,b\n",
                  "",
                  "1: a quoted field does not end on its line",
                  ""},
        InputCase{"TextAfterAClosingQuote",
                  {"--names", "--delimiter", ","},
                  "\"a\"x,b\n",
                  "",
                  "1: a quoted field goes on past its closing quote",
                  ""},
        InputCase{"OnlyAByteOrderMark", {}, "\xEF\xBB\xBF", summary(0, 0, 0, ""), "", ""},
        InputCase{"OneFieldWithADelimiter",
                  {"--delimiter", ","},
                  "5\n",
                  "",
                  "1: expected two ids, found one",
                  ""},
        InputCase{"BarsWithoutADelimiter",
                  {},
                  "0|1\n",
                  "",
                  "1: expected two ids, found one; fields apart by '|'? pass --delimiter |",
                  ""},
        InputCase{"ALongFieldShownCut",
                  {"--delimiter", ","},
                  "1,2\nx" + std::string(45, 'y') + " z,1\n",
                  "",
                  "2: 'x" + std::string(39, 'y') + "...' is not an id; names? pass --names",
                  ""},
        InputCase{"DenseIdsThenOneTooLargeForTheTable",
                  {},
                  "5 6\n1 2\n9223372036854775807 7\n",
                  summary(6, 3, 3, " 2 2 2"),
                  "",
                  "1 1\n2 1\n5 0\n6 0\n7 2\n9223372036854775807 2\n"},
        InputCase{"LettersAfterAnId",
                  {},
                  "1 2\n1 2x\n",
                  "",
                  "2: '2x' is not an id; names? pass --names",
                  ""},
        InputCase{"EmptyFieldBetweenTabs",
                  {"--delimiter", "\\t"},
                  "7\t\t3\n",
                  "",
                  "1: a field is empty; expected two ids",
                  ""},
        InputCase{"EmptyFieldBetweenSpaces",
                  {"--delimiter", " "},
                  "7  3\n",
                  "",
                  "1: a field is empty; expected two ids",
                  ""},
        InputCase{"TabsAroundAFieldApartBySpaces",
                  {"--delimiter", " "},
                  "7\t 3\t\n",
                  summary(2, 1, 1, " 2"),
                  "",
                  ""},
        InputCase{"PlusSign", {}, "+1 2\n", "", "1: '+1' is not an id", ""},
        InputCase{"Decimal", {}, "1.5 2\n", "", "1: '1.5' is not an id", ""},
        InputCase{
            "ControlBytes", {}, std::string("1 \x01\x02\n", 5), "", "1: '\?\?' is not an id", ""}),
    CaseName());

TEST(LabelEdges, ReadsStandardInputForADashFromItsOffset) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n2 1\n");
  const Ran run = runLabelEdges({"-"}, {file, ""});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, summary(3, 2, 1, " 3"));
  const std::string bad = scratch.write("bad.txt", "0 1\nx\n");
  const Ran failed = runLabelEdges({"-"}, {bad, ""});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "label_edges: (standard input):2: expected two ids, found one\n");
  // What the shell has read already is not read again.
  const std::string headed = scratch.write("headed.txt", "source target\n5 6\n");
  const std::string command = "{ read -r header; " + std::string(LABEL_EDGES) + " -; } < " +
                              headed + " > " + scratch.path("out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(scratch.path("out")), summary(2, 1, 1, " 2"));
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

TEST(LabelEdges, ReadsSeveralFilesAsOneNamingEachInItsMessages) {
  Scratch scratch;
  const std::string first = scratch.write("part-0", "from to\n1 2\n");
  const std::string second = scratch.write("part-1", "from to\n2 3\n\n4 x\n");
  const std::string third = scratch.write("part-2", "from to\n3 9\n");
  const Ran run = runLabelEdges({"--header", first, third});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, summary(4, 2, 2, " 2 2"));
  const Ran failed = runLabelEdges({"--header", first, second, third});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "label_edges: " + second + ":4: 'x' is not an id; names? pass --names\n");
  const Ran missing = runLabelEdges({"--header", first, scratch.path("part-9")});
  EXPECT_EQ(missing.err,
            "label_edges: " + scratch.path("part-9") + ": No such file or directory\n");
}

TEST(LabelEdges, FilesThatCannotBeReadGiveTheSystemsReason) {
  Scratch scratch;
  const Ran missing = runLabelEdges({scratch.path("missing.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "label_edges: " + scratch.path("missing.txt") + ": No such file or directory\n");
  const Ran folder = runLabelEdges({scratch.path("")});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "label_edges: " + scratch.path("") + ": Is a directory\n");
}

// A command line label_edges does not take, and what it says of it.
struct InvocationCase {
  const char *name;
  std::vector<std::string> args; // "FILE" stands for a good input file
  std::string what;
};

class WrongInvocations : public testing::TestWithParam<InvocationCase> {};

TEST_P(WrongInvocations, SayWhatIsWrongThenTheUsage) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n");
  std::vector<std::string> args = GetParam().args;
  std::replace(args.begin(), args.end(), std::string("FILE"), file);
  const Ran run = runLabelEdges(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "label_edges: " + GetParam().what + "\n" + kUsage);
  EXPECT_EQ(namesIn(scratch.path("")), Names{"edges.txt"});
}

// Each message of the parser is pinned in process (command_line_test.cpp); here, that the
// program says it and the usage, and ends with status 2.
INSTANTIATE_TEST_SUITE_P(
    LabelEdges, WrongInvocations,
    testing::Values(InvocationCase{"Nothing", {}, "missing FILE"},
                    InvocationCase{"UnknownOption", {"--foo", "FILE"}, "unknown option --foo"},
                    InvocationCase{"LabelsLast", {"FILE", "--labels"}, "--labels needs OUT"},
                    InvocationCase{"SpreadInOneProcess",
                                   {"--spread", "FILE"},
                                   "--spread spreads the vertices over the ranks of "
                                   "label_edges_mpi; one process keeps them all"}),
    CaseName());

TEST(LabelEdges, HelpAndVersionGoToStandardOutput) {
  Scratch scratch;
  for (const char *option : {"--help", "-h"}) {
    const Ran help = runLabelEdges({option});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    EXPECT_NE(help.out.find("--delimiter C"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
  }
  const Ran version = runLabelEdges({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "label_edges " LABEL_EDGES_VERSION "\n");
  // After "--", a name that looks like an option is a file.
  const Ran dashed = runLabelEdges({"--", "--labels"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err, "label_edges: --labels: No such file or directory\n");
}

// Whatever it writes on standard output, a run that cannot write it fails, and says so.
TEST(LabelEdges, LostStandardOutputFails) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n");
  const std::string full = "label_edges: standard output: No space left on device\n";
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"--help"}, {"--version"}, {file}, {"--labels", "-", file}}) {
    const Ran run = runLabelEdges(args, {"/dev/null", "/dev/full"});
    EXPECT_EQ(run.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(run.err, full) << testing::PrintToString(args);
  }
}

// Compressed input that is cut short or damaged: the file's name and the library's reason.
struct ArchiveCase {
  const char *name;
  bool zstd;
  std::string (*damage)(const std::string &archive);
  std::string what;
};

class DamagedArchives : public testing::TestWithParam<ArchiveCase> {};

TEST_P(DamagedArchives, GiveTheLibrarysReason) {
  const ArchiveCase &c = GetParam();
  std::string archive;
  if (!c.zstd)
    archive = gzipped("0 1\n1 2\n2 3\n");
#ifdef LABEL_EDGES_ZSTD
  else
    archive = zstdCompressed("0 1\n1 2\n2 3\n");
#else
  else
    GTEST_SKIP() << "label_edges is built without zstd";
#endif
  Scratch scratch;
  const std::string file = scratch.write("edges.gz", c.damage(archive));
  const std::string out = scratch.path("labels.txt");
  for (const bool fromStandardInput : {false, true}) {
    const Ran run = fromStandardInput ? runLabelEdges({"--labels", out, "-"}, {file, ""})
                                      : runLabelEdges({"--labels", out, file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "label_edges: " + (fromStandardInput ? "(standard input)" : file) + ": " +
                           c.what + "\n");
    EXPECT_EQ(namesIn(scratch.path("")), Names{"edges.gz"});
  }
}

std::string cutShort(const std::string &archive) {
  return archive.substr(0, archive.size() - 6);
}
std::string lastByteFlipped(const std::string &archive) {
  std::string damaged = archive;
  damaged.back() = static_cast<char>(damaged.back() ^ 1);
  return damaged;
}
std::string unknownMethod(const std::string &archive) {
  std::string damaged = archive;
  damaged[2] = 7; // 8 is deflate, the only one
  return damaged;
}
std::string trailingGarbage(const std::string &archive) {
  return archive + "garbage after the member";
}

std::string magicAlone(const std::string &) {
  return "\x1f\x8b";
}
std::string garbageAfterZeros(const std::string &archive) {
  return archive + std::string(512, '\0') + "garbage";
}

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, DamagedArchives,
    testing::Values(
        ArchiveCase{"GzipCutShort", false, cutShort, "unexpected end of file"},
        ArchiveCase{"GzipLengthWrong", false, lastByteFlipped, "incorrect length check"},
        ArchiveCase{"GzipUnknownMethod", false, unknownMethod, "unknown compression method"},
        ArchiveCase{"GzipTrailingGarbage", false, trailingGarbage, "incorrect header check"},
        ArchiveCase{"GzipGarbageAfterZeros", false, garbageAfterZeros, "incorrect header check"},
        ArchiveCase{"GzipMagicAlone", false, magicAlone, "unexpected end of file"},
        ArchiveCase{"ZstdCutShort", true, cutShort, "unexpected end of file"},
        ArchiveCase{"ZstdChecksumWrong", true, lastByteFlipped,
                    "Restored data doesn't match checksum"}),
    CaseName());

// gzip's magic arriving a byte at a time, as a slow pipe may give it, is still told.
TEST(LabelEdges, ReadsCompressedInputArrivingAByteAtATime) {
  Scratch scratch;
  const std::string archive = gzipped("0 1\n1 2\n");
  scratch.write("first", archive.substr(0, 1));
  scratch.write("second", archive.substr(1, 1));
  scratch.write("rest", archive.substr(2));
  std::string err;
  const int status = runShell(scratch,
                              "{ cat first; sleep 0.2; cat second; sleep 0.2; cat rest; } | " +
                                  std::string(LABEL_EDGES) + " - > summary.txt",
                              err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(readFile(scratch.path("summary.txt")), summary(3, 2, 1, " 3"));
}

// A zstd file that pzstd wrote, a skippable frame first, and a gzip file padded with zeros, as
// tapes and some archivers leave it, read as zstd -dc and gzip -dc read them.
TEST(LabelEdges, ReadsSkippableFramesAndZeroPadding) {
  Scratch scratch;
  const std::string text = "0 1\n1 2\n5 6\n";
  const std::string padded = scratch.write("padded.gz", gzipped(text) + std::string(10000, '\0'));
  EXPECT_EQ(runLabelEdges({padded}).out, summary(5, 3, 2, " 3 2"));
#ifdef LABEL_EDGES_ZSTD
  const std::string skippable = std::string("\x50\x2a\x4d\x18\x04\0\0\0skip", 12);
  const std::string framed = scratch.write("framed.zst", skippable + zstdCompressed(text));
  EXPECT_EQ(runLabelEdges({framed}).out, summary(5, 3, 2, " 3 2"));
  // Frames one after another, the second without a checksum, which zstd leaves to each frame.
  const std::string frames =
      scratch.write("frames.zst", zstdCompressed("0 1\n1 2\n") + zstdCompressed("5 6\n", false));
  EXPECT_EQ(runLabelEdges({frames}).out, summary(5, 3, 2, " 3 2"));
#endif
}

// Damaged data that read as text gives a bad line before the archive's check fails: the
// damage is what is said.
TEST(LabelEdges, DamageSeenAsABadLineIsSaidAsTheArchives) {
  Scratch scratch;
  std::string text; // some MiB, so that the check comes long after the line is read
  for (int i = 0; i < 400'000; ++i)
    text += std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  std::string stored = gzipped(text, 0); // stored as it is: a changed byte changes a character
  const std::size_t at = stored.find("500 501");
  ASSERT_NE(at, std::string::npos);
  stored[at + 1] = 'x';
  const std::string file = scratch.write("damaged.gz", stored);
  const Ran run = runLabelEdges({file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "label_edges: " + file + ": incorrect data check\n");
}

TEST(LabelEdges, BadLineInCompressedInputNamesItsLine) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt.gz", gzipped("0 1\r\n1 2\n\n3 x\n"));
  const Ran run = runLabelEdges({file});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "label_edges: " + file + ":4: 'x' is not an id; names? pass --names\n");
}

// Lines longer than the window the text is read in, and a "\r\n" across two of its pieces.
TEST(LabelEdges, LinesAreReadUpTo16MiB) {
  Scratch scratch;
  const std::string longName(3 << 20, 'n');
  const std::string names = scratch.write("names.txt", longName + " b\nb c\n");
  const std::string out = scratch.path("labels.txt");
  const Ran named = runLabelEdges({"--names", "--labels", out, names});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, summary(3, 2, 1, " 3"));
  EXPECT_TRUE(readFile(out) == "b 0\nc 0\n" + longName + " 0\n") << "the labels differ";
  const std::string weighted =
      scratch.write("weighted.txt", "1 2 " + std::string(3 << 20, '7') + "\n3 4\n");
  EXPECT_EQ(runLabelEdges({weighted}).out, summary(4, 2, 2, " 2 2"));
  // The text is read a MiB at a time: this "\r\n" ends its first piece and starts the next.
  const std::string across =
      scratch.write("across.txt", "#" + std::string((1 << 20) - 2, ' ') + "\r\n1 x\n");
  EXPECT_EQ(runLabelEdges({across}).err,
            "label_edges: " + across + ":2: 'x' is not an id; names? pass --names\n");
  // Past 16 MiB a line is refused, plain or compressed, however much of it follows.
  const std::string endless = "0 1\n" + std::string((16 << 20) + 1, '0');
  for (const std::string &file :
       {scratch.write("endless.txt", endless), scratch.write("endless.gz", gzipped(endless))}) {
    const Ran run = runLabelEdges({"--memory", "16M", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "label_edges: " + file + ":2: line longer than 16777216 bytes\n");
  }
  const std::string longest = "0 1\n1 " + std::string((16 << 20) - 2, '0');
  EXPECT_EQ(runLabelEdges({scratch.write("longest.txt", longest)}).out, summary(2, 2, 1, " 2"))
      << "a line of 16 MiB, the file's last";
}

// --labels OUT, for the small graph below.
class LabelsFile : public testing::Test {
protected:
  Scratch scratch;
  const std::string input = scratch.write("edges.txt", "90 7\n3 3\n7 12\n500 3\n");
  const std::string labels = "3 1\n7 0\n12 0\n90 0\n500 1\n";
  const std::string graphSummary = summary(5, 4, 2, " 3 2");
  const std::string out = scratch.path("labels.txt");

  static mode_t modeOf(const std::string &path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode;
  }
  static mode_t umaskNow() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
  }
};

TEST_F(LabelsFile, HoldsEveryIdInOrderOnceTheLabellingIsDone) {
  const Ran run = runLabelEdges({"--labels", out, input});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, graphSummary);
  EXPECT_EQ(readFile(out), labels);
  EXPECT_EQ(modeOf(out) & 07777, 0666 & ~umaskNow());
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "labels.txt"}));
}

TEST_F(LabelsFile, ClosedStandardStreamsFailAndAreNeverTakenForOut) {
  const std::string program = std::string(LABEL_EDGES) + " --labels labels.txt ";
  struct Closed {
    std::string how, what;
  };
  for (const Closed &closed : {Closed{"edges.txt >&-", "standard output: Bad file descriptor"},
                               Closed{"- <&-", "(standard input): Bad file descriptor"}}) {
    scratch.write("labels.txt", "old\n");
    std::string err;
    EXPECT_EQ(runShell(scratch, program + closed.how, err), 1) << closed.how;
    EXPECT_EQ(err, "label_edges: " + closed.what + "\n") << closed.how;
    EXPECT_EQ(readFile(out), "old\n") << closed.how;
    EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "labels.txt"})) << closed.how;
  }
}

// A write past the file size limit, or a summary into a closed pipe, ends the run by its
// signal, with OUT as it was and no temporary left.
TEST_F(LabelsFile, SignalsOfLostWritesLeaveOutAsItWas) {
  scratch.write("many.txt", plainLines(20'000));
  const std::string program = std::string(LABEL_EDGES) + " --labels labels.txt many.txt";
  for (const std::string &command : {"ulimit -f 1; exec " + program, program + " | true"}) {
    scratch.write("labels.txt", "old\n");
    std::string err;
    const int status = runShell(scratch, command, err);
    if (command.find("ulimit") != std::string::npos) {
      EXPECT_EQ(status, 128 + SIGXFSZ) << err;
    }
    EXPECT_EQ(readFile(out), "old\n") << command;
    EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "labels.txt", "many.txt"})) << command;
  }
}

// A file a file system is mounted on, as a bind mount of one file, cannot be replaced: it is
// refused before the input is read, with no summary.
TEST_F(LabelsFile, AMountedOutIsRefusedAtStart) {
  const std::string mounted = scratch.write("mounted.txt", "old\n");
  std::string err;
  if (runShell(scratch, "mount --bind edges.txt mounted.txt", err) != 0)
    GTEST_SKIP() << "no bind mount here: " << err;
  const Ran run = runLabelEdges({"--labels", mounted, scratch.path("missing.txt")});
  runShell(scratch, "umount mounted.txt", err);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "label_edges: " + mounted +
                         ": a file system is mounted there, which cannot be replaced; give "
                         "--labels another file\n");
  EXPECT_EQ(readFile(mounted), "old\n");
}

TEST_F(LabelsFile, APipeGivenAsInputAndOutIsRefusedAtStart) {
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Ran run = runLabelEdges({"--labels", fifo, fifo});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "label_edges: " + fifo + ": is also the input " + fifo +
                         "; give --labels another file\n");
}

TEST(LabelEdges, FileNamesAreShownWithoutTheirControlBytes) {
  Scratch scratch;
  const Ran run = runLabelEdges({scratch.path("a\x1b[31mb\n.txt")});
  EXPECT_EQ(run.err,
            "label_edges: " + scratch.path("a?[31mb?.txt") + ": No such file or directory\n");
}

TEST_F(LabelsFile, OutOpenAsStandardOutputOrErrorIsWrittenInPlace) {
  // As "-": the labels in place of the summary, after what the file held.
  scratch.write("log.txt", "old\n");
  std::string err;
  EXPECT_EQ(runShell(scratch,
                     std::string(LABEL_EDGES) + " --labels /dev/stdout edges.txt >> log.txt", err),
            0)
      << err;
  EXPECT_EQ(readFile(scratch.path("log.txt")), "old\n" + labels);
  // Standard error's file takes the labels, and the summary goes to standard output.
  EXPECT_EQ(runShell(scratch,
                     std::string(LABEL_EDGES) +
                         " --labels /proc/self/fd/2 edges.txt > summary.txt 2>> log.txt",
                     err),
            0)
      << err;
  EXPECT_EQ(readFile(scratch.path("log.txt")), "old\n" + labels + labels);
  EXPECT_EQ(readFile(scratch.path("summary.txt")), graphSummary);
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "log.txt", "summary.txt"}));
}

TEST_F(LabelsFile, ReplacesAFileWholeKeepingItsMode) {
  // Not 0600, the temporary's own mode: the old file's is given to the new one.
  scratch.write("labels.txt", std::string(5000, 'o'));
  chmod(out.c_str(), 0640);
  const Ran run = runLabelEdges({"--labels", out, input});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(out), labels);
  EXPECT_EQ(modeOf(out) & 07777, 0640u);
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "labels.txt"}));
}

TEST_F(LabelsFile, ReplacesTheTargetOfALinkNotTheLink) {
  ASSERT_EQ(mkdir(scratch.path("real").c_str(), 0755), 0);
  scratch.write("real/labels.txt", "old\n");
  ASSERT_EQ(symlink("real/labels.txt", scratch.path("link").c_str()), 0);
  ASSERT_EQ(symlink("real/new.txt", scratch.path("dangling").c_str()), 0);
  for (const char *link : {"link", "dangling"}) {
    const Ran run = runLabelEdges({"--labels", scratch.path(link), input});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(S_ISLNK(modeOf(scratch.path(link)))) << link;
    EXPECT_EQ(readFile(scratch.path(link)), labels) << link;
  }
  EXPECT_EQ(namesIn(scratch.path("real")), (Names{"labels.txt", "new.txt"}));
}

// In a folder everybody may write to but only owners may remove from, as /tmp, another
// user's link may point anywhere: it is refused, as the kernel refuses to follow it.
TEST_F(LabelsFile, AnotherUsersLinkInASharedFolderIsRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "making another user's link takes root";
  const std::string shared = scratch.path("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = scratch.write("target.txt", "old\n");
  const std::string link = shared + "/labels.txt";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  const Ran run = runLabelEdges({"--labels", link, input});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "label_edges: " + link +
                         ": a link another user owns in a shared folder; give --labels the file\n");
  EXPECT_EQ(readFile(target), "old\n");
}

TEST_F(LabelsFile, WritesDevicesAndPipesInPlace) {
  const Ran discarded = runLabelEdges({"--labels", "/dev/null", input});
  EXPECT_EQ(discarded.status, 0) << discarded.err;
  EXPECT_EQ(discarded.out, graphSummary);
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
  const std::string fifo = scratch.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string copy = scratch.path("copy");
  const std::string command = "cat '" + fifo + "' > '" + copy + "' & " + LABEL_EDGES +
                              " --labels '" + fifo + "' '" + input + "' > /dev/null; wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(copy), labels);
  EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
}

TEST_F(LabelsFile, GoToStandardOutputInPlaceOfTheSummary) {
  const Ran run = runLabelEdges({"--labels", "-", input});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, labels);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(namesIn(scratch.path("")), Names{"edges.txt"});
}

TEST_F(LabelsFile, NamingAnInputIsRefusedBeforeAnyWork) {
  ASSERT_EQ(symlink(input.c_str(), scratch.path("link").c_str()), 0);
  ASSERT_EQ(link(input.c_str(), scratch.path("hard").c_str()), 0);
  const std::string second = scratch.write("second.txt", "1 2\n");
  const std::string refused = "is also the input ";
  struct Refusal {
    std::string out;
    std::vector<std::string> inputs;
    std::string stdinPath, inputName;
  };
  const std::string folderName = scratch.path("").substr(0, scratch.path("").size() - 1);
  const std::string viaDots =
      folderName + "/../" + folderName.substr(folderName.rfind('/') + 1) + "/edges.txt";
  for (const Refusal &r :
       std::vector<Refusal>{{input, {input}, "/dev/null", input},
                            {scratch.path("link"), {second, input}, "/dev/null", input},
                            {scratch.path("hard"), {input}, "/dev/null", input},
                            {viaDots, {input}, "/dev/null", input},
                            {input, {"-"}, input, "(standard input)"}}) {
    std::vector<std::string> args = {"--labels", r.out};
    args.insert(args.end(), r.inputs.begin(), r.inputs.end());
    const Ran run = runLabelEdges(args, {r.stdinPath, ""});
    EXPECT_EQ(run.status, 1) << r.out;
    EXPECT_EQ(run.err, "label_edges: " + r.out + ": " + refused + r.inputName +
                           "; give --labels another file\n");
    EXPECT_EQ(readFile(input), "90 7\n3 3\n7 12\n500 3\n");
  }
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "hard", "link", "second.txt"}));
}

TEST_F(LabelsFile, AFolderOrUnwritableOutFailsBeforeTheInputIsRead) {
  // The input is missing: a run that read it first would say so.
  const std::string missing = scratch.path("missing.txt");
  const Ran folder = runLabelEdges({"--labels", scratch.path(""), missing});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "label_edges: " + scratch.path("") + ": Is a directory\n");
  // OUT is replaced by a file made beside it: a folder that cannot take one is named.
  const Ran noFolder =
      runLabelEdges({"--labels", scratch.path("no/such/folder/labels.txt"), missing});
  EXPECT_EQ(noFolder.err,
            "label_edges: " + scratch.path("no/such/folder/") + ": No such file or directory\n");
  // A read-only OUT, and a folder one cannot write, as a user they are read-only to: as root,
  // nobody, the folder being theirs and OUT root's.
  std::vector<std::string> asUser = {LABEL_EDGES};
  if (geteuid() == 0) {
    asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", LABEL_EDGES};
    ASSERT_EQ(chown(scratch.path("").c_str(), 65534, 65534), 0);
  }
  scratch.write("labels.txt", "old\n");
  chmod(out.c_str(), 0444);
  const Ran readOnly = runLabelEdges({"--labels", out, missing}, {}, asUser);
  EXPECT_EQ(readOnly.err, "label_edges: " + out + ": Permission denied\n");
  EXPECT_EQ(readFile(out), "old\n");
  chmod(out.c_str(), 0666);
  chmod(scratch.path("").c_str(), 0555);
  const Ran lockedFolder = runLabelEdges({"--labels", out, missing}, {}, asUser);
  chmod(scratch.path("").c_str(), 0755);
  EXPECT_EQ(lockedFolder.err, "label_edges: " + scratch.path("") + ": Permission denied\n");
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "labels.txt"}));
}

TEST_F(LabelsFile, FailedRunsLeaveOutAsItWasAndNoTemporary) {
  const std::string bad = scratch.write("bad.txt", "1 2\n-1 0\n");
  struct Failing {
    const char *what;
    std::vector<std::string> inputs;
    std::string stdoutPath;
  };
  for (const Failing &f : std::vector<Failing>{{"a bad line", {bad}, ""},
                                               {"a missing second input", {input, "missing"}, ""},
                                               {"the summary lost", {input}, "/dev/full"}}) {
    for (const bool existed : {true, false}) {
      if (existed) {
        scratch.write("labels.txt", "old\n");
        chmod(out.c_str(), 0600);
      } else {
        std::remove(out.c_str());
      }
      std::vector<std::string> args = {"--labels", out};
      args.insert(args.end(), f.inputs.begin(), f.inputs.end());
      const Ran run = runLabelEdges(args, {"/dev/null", f.stdoutPath});
      EXPECT_EQ(run.status, 1) << f.what;
      const Names left =
          existed ? Names{"bad.txt", "edges.txt", "labels.txt"} : Names{"bad.txt", "edges.txt"};
      EXPECT_EQ(namesIn(scratch.path("")), left) << f.what;
      if (existed) {
        EXPECT_EQ(readFile(out), "old\n") << f.what;
        EXPECT_EQ(modeOf(out) & 07777, 0600u) << f.what;
      }
    }
  }
}

TEST_F(LabelsFile, ALongNameIsWritten) {
  const std::string longOut = scratch.path(std::string(250, 'l'));
  const Ran run = runLabelEdges({"--labels", longOut, input});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(longOut), labels);
}

// A signal that ends a run removes the temporary it was writing.
class EndingSignals : public testing::TestWithParam<int> {};

TEST_P(EndingSignals, LeaveNoTemporary) {
  Scratch scratch;
  const std::string fifo = scratch.path("input.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = scratch.path("labels.txt");
  // Opening the FIFO waits for a writer, which never comes: the run waits with its temporary.
  const pid_t child =
      startLabelEdges({"--labels", out, fifo}, "/dev/null", "/dev/null", "/dev/null");
  ASSERT_GT(child, 0);
  bool temporaryMade = false;
  for (int wait = 0; wait < 1000 && !temporaryMade; ++wait) {
    temporaryMade = namesIn(scratch.path("")).size() > 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, GetParam());
  EXPECT_EQ(statusOf(child), 128 + GetParam());
  EXPECT_TRUE(temporaryMade);
  EXPECT_EQ(namesIn(scratch.path("")), Names{"input.fifo"});
}

INSTANTIATE_TEST_SUITE_P(LabelEdges, EndingSignals, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int> &c) {
                           return std::string(sigabbrev_np(c.param));
                         });

// What label_edges writes on standard error when that is a terminal.
std::string onTerminal(const std::vector<std::string> &args) {
  CommandLine command(args);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    execv(command.argv[0], command.argv.data());
    _exit(127);
  }
  std::string written;
  char piece[4096];
  for (ssize_t got; (got = read(terminal, piece, sizeof piece)) > 0;)
    written.append(piece, static_cast<std::size_t>(got));
  close(terminal);
  statusOf(child);
  return written;
}

TEST(LabelEdges, ProgressShowsOnATerminalForALargeInputOnly) {
  Scratch scratch;
  const std::string small = scratch.write("small.txt", "0 1\n2 x\n");
  const std::string smallError =
      "label_edges: " + small + ":2: 'x' is not an id; names? pass --names\r\n";
  EXPECT_EQ(onTerminal({small}), smallError);
  // 64 MiB of comments, then a bad line.
  std::string large;
  const std::string comment = "#" + std::string(1022, '.') + "\n";
  for (int line = 0; line < 65536; ++line)
    large += comment;
  large += "x\n";
  const std::string file = scratch.write("large.txt", large);
  const std::string error = "label_edges: " + file + ":65537: expected two ids, found one";
  const Ran toFile = runLabelEdges({file});
  EXPECT_EQ(toFile.err, error + "\n");
  const std::string shown = onTerminal({file});
  const std::string clear = "\r\033[K";
  EXPECT_EQ(shown.rfind(clear + "label_edges: reading, 0 of 64 MiB, 0 %, 0 edges" + clear, 0), 0u)
      << shown.substr(0, 80);
  // The progress line is cleared before the error, which stands alone.
  const std::size_t cleared = shown.rfind(clear);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_EQ(shown.substr(cleared + clear.size()), error + "\r\n");
}

// Asked for, progress goes to standard error whatever it is, a line each time, with its
// quantities, and no total where the input's size is not known.
TEST(LabelEdges, ProgressAskedForShowsInLinesOfTheirOwn) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", plainLines(1000));
  const Ran run = runLabelEdges({"--progress", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "label_edges: reading, 0 of 0 MiB, 0 %, 0 edges\n"
                     "label_edges: labelling the last piece, 1000 edges read\n"
                     "label_edges: writing the results, 1001 vertices\n");
  std::string err;
  EXPECT_EQ(runShell(scratch,
                     "cat edges.txt | " + std::string(LABEL_EDGES) + " --progress - >/dev/null",
                     err),
            0);
  EXPECT_EQ(err.substr(0, err.find('\n')), "label_edges: reading, 0 MiB, 0 edges");
}

TEST(LabelEdges, RunningOutOfMemoryFailsLeavingEverythingAsItWas) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", plainLines(1 << 21));
  const std::string out = scratch.write("labels.txt", "old\n");
  const std::string command = "ulimit -v 60000; exec " + std::string(LABEL_EDGES) + " --labels '" +
                              out + "' '" + file + "' 2> '" + scratch.path("err") + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(readFile(scratch.path("err")), "label_edges: " + file + ": not enough memory\n");
  EXPECT_EQ(readFile(out), "old\n");
  EXPECT_EQ(namesIn(scratch.path("")), (Names{"edges.txt", "err", "labels.txt"}));
}

// `err` as the program `name` says it: each line's "label_edges: " as "<name>: ".
std::string saidBy(const std::string &name, std::string err) {
  const std::string own = "label_edges: ";
  for (std::size_t at = 0; (at = err.find(own, at)) != std::string::npos; at += name.size() + 2)
    if (at == 0 || err[at - 1] == '\n')
      err.replace(at, own.size(), name + ": ");
  return err;
}

#ifdef LABEL_EDGES_MPI
// label_edges_mpi names itself, and offers and takes only files, which ranks can share.
TEST(LabelEdgesMpi, NamesItselfAndRefusesWhatRanksCannotShare) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", "0 1\n");
  // Open MPI never frees some of its own blocks, which LeakSanitizer cannot tell apart.
  std::vector<std::string> alone = {"/usr/bin/env", LABEL_EDGES_MPI};
  if (kUnderAddressSanitizer)
    alone.insert(alone.begin() + 1, "ASAN_OPTIONS=detect_leaks=0");
  const std::string usage =
      "usage: label_edges_mpi [--labels OUT] [--components OUT] [--vertices FILE] [--names] "
      "[--delimiter C] [--header] [--memory SIZE] [--progress] [--spread] FILE...\n";
  const Ran version = runLabelEdges({"--version"}, {}, alone);
  EXPECT_EQ(version.out.rfind("label_edges_mpi ", 0), 0u) << version.out;
  const Ran help = runLabelEdges({"--help"}, {}, alone);
  EXPECT_EQ(help.out.substr(0, usage.size()), usage);
  EXPECT_EQ(help.out.find("standard input"), std::string::npos) << help.out;
  struct Refused {
    std::vector<std::string> args;
    std::string what;
  };
  for (const Refused &refused :
       {Refused{{file, "-"}, "- (standard input) cannot be shared among ranks; give files"},
        Refused{{"/dev/stdin"}, "/dev/stdin is not a file, which ranks cannot share; give files"},
        Refused{{"--foo", file}, "unknown option --foo"}}) {
    const Ran run = runLabelEdges(refused.args, {}, alone);
    EXPECT_EQ(run.status, 2) << refused.what;
    EXPECT_EQ(run.err, "label_edges_mpi: " + refused.what + "\n" + usage);
  }
}
#endif

// --vertices adds vertices no edge names, after those of the edges; --components lists the
// components largest first, ties by number, each with its first vertex.
struct ExtrasCase {
  const char *name;
  std::vector<std::string> options;
  std::string edges, vertices;
  std::string summary, labels, components;
};

class Extras : public testing::TestWithParam<ExtrasCase> {};

TEST_P(Extras, AddVerticesAndListComponents) {
  const ExtrasCase &c = GetParam();
  Scratch scratch;
  std::vector<std::string> args = c.options;
  args.insert(args.end(),
              {"--labels", scratch.path("labels.txt"), "--components",
               scratch.path("components.txt"), "--vertices",
               scratch.write("vertices.txt", c.vertices), scratch.write("edges.txt", c.edges)});
  const Ran run = runLabelEdges(args);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, c.summary);
  EXPECT_EQ(readFile(scratch.path("labels.txt")), c.labels);
  EXPECT_EQ(readFile(scratch.path("components.txt")), c.components);
}

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, Extras,
    testing::Values(
        ExtrasCase{"Ids",
                   {},
                   "5 6\n1 2\n2 3\n",
                   "# isolated\n9\n\n2 with a note\n7\n",
                   summary(7, 3, 4, " 3 2 1 1"),
                   "1 1\n2 1\n3 1\n5 0\n6 0\n7 3\n9 2\n",
                   "1 3 1\n0 2 5\n2 1 9\n3 1 7\n"},
        ExtrasCase{"Names",
                   {"--names", "--delimiter", ",", "--header"},
                   "from,to\nb,a\na,c\n",
                   "name\nz\na\n",
                   summary(4, 2, 2, " 3 1"),
                   "a 0\nb 0\nc 0\nz 1\n",
                   "0 3 b\n1 1 z\n"},
        ExtrasCase{
            "NoEdges", {}, "", "3\n1\n", summary(2, 0, 2, " 1 1"), "1 1\n3 0\n", "0 1 3\n1 1 1\n"}),
    CaseName());

// A first line whose names are in no other edge, as a header's are, is named after the
// summary, with what skips it; the run succeeds as it is.
TEST(LabelEdges, AFirstLineThatLooksLikeAHeaderIsNamed) {
  Scratch scratch;
  std::string text = "source,target\n";
  for (int i = 0; i < 20; ++i)
    text += "n" + std::to_string(i) + ",n" + std::to_string(i + 1) + "\n";
  const std::string file = scratch.write("edges.csv", text);
  const Ran run = runLabelEdges({"--names", "--delimiter", ",", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, summary(23, 21, 2, " 21 2"));
  EXPECT_EQ(run.err, "label_edges: " + file +
                         ":1: its names are in no other edge; is it a header? pass --header\n");
  EXPECT_EQ(runLabelEdges({"--names", "--delimiter", ",", "--header", file}).err, "");
}

TEST(LabelEdges, BadVerticesSayWhereAndWhat) {
  Scratch scratch;
  const std::string edges = scratch.write("edges.txt", "0 1\n");
  const std::string vertices = scratch.write("vertices.txt", "2\nx\n");
  const Ran run = runLabelEdges({"--vertices", vertices, edges});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "label_edges: " + vertices + ":2: 'x' is not an id; names? pass --names\n");
  const Ran empty =
      runLabelEdges({"--delimiter", ",", "--vertices", scratch.write("empty.txt", ",2\n"),
                     scratch.write("edges.csv", "0,1\n")});
  EXPECT_EQ(empty.err,
            "label_edges: " + scratch.path("empty.txt") + ":1: a field is empty; expected an id\n");
}

#ifdef LABEL_EDGES_MPI
// label_edges_mpi on `ranks` ranks under mpirun, which runs as root too. Open MPI never frees
// some of its own blocks, which LeakSanitizer cannot tell apart.
std::vector<std::string> onRanks(int ranks) {
  if (geteuid() == 0) {
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  }
  std::vector<std::string> program = {MPIEXEC, "--quiet", "--oversubscribe", "-np",
                                      std::to_string(ranks)};
  if (kUnderAddressSanitizer)
    program.insert(program.end(), {"-x", "ASAN_OPTIONS=detect_leaks=0"});
  program.push_back(LABEL_EDGES_MPI);
  return program;
}

// More vertices on a rank than one message of trees holds: a merge takes every message.
TEST(LabelEdgesMpi, MergesForestsOfManyMessages) {
  Scratch scratch;
  std::string text;
  for (int i = 0; i < 600'000; ++i)
    text += std::to_string(i) + " " + std::to_string(i) + "\n";
  const std::string file = scratch.write("loops.txt", text);
  const Ran two = runLabelEdges({"--labels", scratch.path("labels.two"), file}, {}, onRanks(2));
  const Ran one = runLabelEdges({"--labels", scratch.path("labels.one"), file});
  EXPECT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(two.out, one.out);
  EXPECT_TRUE(readFile(scratch.path("labels.two")) == readFile(scratch.path("labels.one")))
      << "the labels differ";
}

// A rank holds the forests it merges within its budget, as it holds its reading: every rank's
// peak stays within SIZE and the 64 MiB allowed besides, whether the run ends or names the size
// it needs. Each line is a pair of its own, so that every merge brings a forest of new vertices.
// Where rank 0 cannot hold every vertex, the ids are spread over the ranks, which label them
// as one process does; and so are names.
TEST(LabelEdgesMpi, EveryRankStaysWithinItsBudget) {
  Scratch scratch;
  std::mt19937_64 rng(5);
  std::string ids, names;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string first = std::to_string(rng() >> 1), second = std::to_string(rng() >> 1);
    ids.append(first).append(" ").append(second).append("\n");
    names.append("v").append(first).append(" v").append(second).append("\n");
  }
  // Each rank runs under peak_memory, which a rank's failure must not stop before it writes.
  std::vector<std::string> program = onRanks(3);
  program.insert(program.begin() + 1, {"--mca", "orte_abort_on_non_zero_status", "0"});
  program.back() = "/bin/sh";
  program.insert(program.end(), {"-c",
                                 std::string("exec ") + PEAK_MEMORY + " '" + scratch.path("peak.") +
                                     "'$OMPI_COMM_WORLD_RANK " + LABEL_EDGES_MPI + " \"$@\"",
                                 "sh"});
  struct Budget {
    const char *size;
    bool enough;
  };
  struct Kind {
    std::vector<std::string> options;
    std::string file;
    std::vector<Budget> budgets;
  };
  for (const Kind &kind :
       {Kind{{}, scratch.write("ids.txt", ids), {{"16M", false}, {"64M", true}, {"128M", true}}},
        Kind{{"--names"}, scratch.write("names.txt", names), {{"16M", false}, {"256M", true}}}}) {
    const auto run = [&](std::vector<std::string> options, const std::string &labels,
                         const std::vector<std::string> &by) {
      options.insert(options.end(), kind.options.begin(), kind.options.end());
      options.insert(options.end(), {"--labels", labels, kind.file});
      return runLabelEdges(options, {}, by);
    };
    const std::string oneLabels = kind.file + ".labels.one";
    const Ran one = run({}, oneLabels, {LABEL_EDGES});
    for (const Budget &budget : kind.budgets) {
      const std::string at = kind.file + " at " + budget.size;
      const std::string labels = kind.file + ".labels." + budget.size;
      const Ran ran = run({"--memory", budget.size}, labels, program);
      // mpirun, told to let the other ranks end, exits 0 whatever they did.
      if (budget.enough) {
        EXPECT_EQ(ran.err, saidBy("label_edges_mpi", one.err)) << at;
        EXPECT_EQ(ran.out, one.out) << at;
        EXPECT_EQ(firstDifference(readFile(labels), readFile(oneLabels)), "")
            << "in the labels of " << at;
      } else {
        EXPECT_NE(ran.err.find("is too small for the"), std::string::npos) << ran.err;
      }
      // AddressSanitizer's shadow and quarantine hold more than the program asks for.
      for (int rank = 0; rank < 3 && !kUnderAddressSanitizer; ++rank) {
        const long peakKiB = std::stol(readFile(scratch.path("peak.") + std::to_string(rank)));
        EXPECT_LE(peakKiB, (std::stol(budget.size) + 64) << 10) << "rank " << rank << ", " << at;
      }
    }
  }
}

// With the ids spread over the ranks too, the file of vertices read by the last rank after its
// shares: its new vertices come after those of every edge, and are kept where the last batch
// of edges that rank read is full.
TEST(LabelEdgesMpi, AddsVerticesAndListsComponentsAsOneProcessDoes) {
  Scratch scratch;
  // Each file brings vertices of its own, which the files of vertices must come after; its
  // 4,096 edges are a whole batch of those read within 4M.
  std::vector<std::string> files;
  for (int part = 0; part < 3; ++part) {
    std::string edges;
    for (int i = 0; i < 4096; ++i)
      edges += std::to_string(i * 7 % 2000 + 1000 * part) + " " +
               std::to_string(i * 13 % 1999 + 1000 * part) + "\n";
    files.push_back(scratch.write("part-" + std::to_string(part), edges));
  }
  const std::string vertices = scratch.write("vertices.txt", "5000\n3\n4000\n");
  const auto run = [&](const std::vector<std::string> &program, const std::string &suffix,
                       std::vector<std::string> args) {
    args.insert(args.end(), {"--labels", scratch.path("labels" + suffix), "--components",
                             scratch.path("components" + suffix), "--vertices", vertices});
    args.insert(args.end(), files.begin(), files.end());
    return runLabelEdges(args, {}, program);
  };
  const Ran one = run({LABEL_EDGES}, ".one", {});
  struct Way {
    std::string name;
    int ranks;
    std::vector<std::string> options;
  };
  for (const Way &ranksWay : {Way{"merged", 3, {}}, Way{"spread", 3, {"--spread"}},
                              Way{"spread within 4M", 2, {"--spread", "--memory", "4M"}}}) {
    const std::string &way = ranksWay.name;
    const Ran three = run(onRanks(ranksWay.ranks), ".three", ranksWay.options);
    EXPECT_EQ(three.status, 0) << way << ": " << three.err;
    EXPECT_EQ(three.out, one.out) << way;
    EXPECT_EQ(firstDifference(readFile(scratch.path("labels.three")),
                              readFile(scratch.path("labels.one"))),
              "")
        << way << ", in the labels";
    EXPECT_EQ(firstDifference(readFile(scratch.path("components.three")),
                              readFile(scratch.path("components.one"))),
              "")
        << way << ", in the components";
  }
}
#endif

// An input for labelling in pieces: its files' contents, made from a seed, and the options it
// is read with.
struct PiecesCase {
  const char *name;
  std::vector<std::string> (*files)(std::mt19937_64 &rng);
  std::vector<std::string> options;
};

// 800,000 edges between 20,000 vertices, as `line` writes each: with --memory 2M, over a
// hundred pieces.
template <class Line> std::string manyEdges(std::mt19937_64 &rng, Line line) {
  std::string text;
  for (int i = 0; i < 800'000; ++i)
    text += line(rng, i);
  return text;
}

std::vector<std::string> componentAcrossEveryPiece(std::mt19937_64 &rng) {
  // A path through the vertices in a random order, its edges spread evenly over the file
  // among self-loops, which join nothing: only every piece together makes one component.
  std::vector<std::size_t> order(20'000);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  return {manyEdges(rng, [&order](std::mt19937_64 &r, int i) {
    const auto step = static_cast<std::size_t>(i / 40);
    if (i % 40 == 0 && step + 1 < order.size())
      return std::to_string(order[step]) + " " + std::to_string(order[step + 1]) + "\n";
    const std::string loop = std::to_string(order[r() % order.size()]);
    return loop + " " + loop + "\n";
  })};
}

std::vector<std::string> manySmallComponents(std::mt19937_64 &rng) {
  // Edges within groups of three, repeated, loops and all.
  return {manyEdges(rng, [](std::mt19937_64 &r, int) {
    const std::uint64_t group = r() % 6'000;
    return std::to_string(3 * group + r() % 3) + " " + std::to_string(3 * group + r() % 3) + "\n";
  })};
}

std::vector<std::string> sparseIds(std::mt19937_64 &rng) {
  std::vector<std::uint64_t> ids(20'000);
  for (std::uint64_t &id : ids)
    id = rng() >> 1;
  return {manyEdges(rng, [&ids](std::mt19937_64 &r, int) {
    return std::to_string(ids[r() % 5'000]) + "\t" + std::to_string(ids[r() % ids.size()]) +
           " 1.5\r\n";
  })};
}

std::vector<std::string> namesInSeveralFiles(std::mt19937_64 &rng) {
  std::vector<std::string> files;
  for (int part = 0; part < 3; ++part) {
    std::string text = "from,to\n";
    for (int i = 0; i < 250'000; ++i)
      text += "n" + std::to_string(rng() % 15'000) + ",n" + std::to_string(rng() % 15'000) + "\n";
    files.push_back(part == 1 ? gzipped(text) : text);
  }
  return files;
}

std::vector<std::string> badLineInTheLastPiece(std::mt19937_64 &rng) {
  return {manyEdges(rng, [](std::mt19937_64 &r, int i) {
    return i == 799'999 ? std::string("7 x\n")
                        : std::to_string(r() % 20'000) + " " + std::to_string(r() % 20'000) + "\n";
  })};
}

// Small files whose cuts among ranks matter: components first met on a later rank, a last
// line with no end, a bad line that starts a share of a later file, CRLF ends, a byte-order
// mark, and a compressed file among plain ones.
std::vector<std::string> componentsFirstMetOnLaterRanks(std::mt19937_64 &) {
  return {"0 1\n2 3\n4 5\n", "0 1\n0 1\n0 1\n2 2\n5 5\n3 2\n", "0 1\n0 1\n0 1\n4 4\n3 3\n2 4\n"};
}
// Ids a later rank meets from the highest down: the first vertex of a component is the one
// met first, whatever its id.
std::vector<std::string> idsMetFromTheHighestDown(std::mt19937_64 &) {
  return {"0 1\n", "9 8\n7 6\n8 7\n3 2\n5 4\n"};
}
std::vector<std::string> lastLineWithoutItsEnd(std::mt19937_64 &) {
  return {"0 1\n1 2"};
}
// One file with a header, split among ranks: only the first share's first line is skipped.
std::vector<std::string> aHeaderOnlyAtTheFileStart(std::mt19937_64 &) {
  std::string text = "source target\n";
  for (int i = 0; i < 50; ++i)
    text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
  return {text};
}
// Files of names whose first lines read as headers, left in: each file's hint counts the lines
// of all its shares.
std::vector<std::string> headersLeftIn(std::mt19937_64 &) {
  std::string first = "from,to\n", second = "source,target\n";
  for (int i = 0; i < 30; ++i) {
    first += "a" + std::to_string(i % 7) + ",b" + std::to_string(i % 5) + "\n";
    second += "b" + std::to_string(i % 5) + ",c" + std::to_string(i % 11) + "\n";
  }
  return {first, second};
}
std::vector<std::string> badLineStartingALaterShare(std::mt19937_64 &) {
  return {"0 1\n", "1 2\n3 x\n"};
}
std::vector<std::string> windowsLineEndsAndAByteOrderMark(std::mt19937_64 &) {
  return {"\xEF\xBB\xBF"
          "0 1\r\n2 3\r\n3 4\r\n9 8\r\n8 7\r\n",
          "\xEF\xBB\xBF"
          "7 1\n"};
}
std::vector<std::string> aCompressedFileAmongPlainOnes(std::mt19937_64 &) {
  std::string second;
  for (int i = 0; i < 1000; ++i)
    second += std::to_string(i) + " " + std::to_string(i * 3 % 1001) + "\n";
  return {"5 6\n1 2\n", gzipped(second), "9223372036854775807 7\n"};
}

// A way of labelling apart from one process without a budget: within a budget, or by
// label_edges_mpi on some ranks, within a budget too where one is given.
struct Way {
  const char *name;
  int ranks; // 0: label_edges itself; kAlone or kAloneToldElsewhere: label_edges_mpi, no mpirun
  const char *budget;
  bool spread = false; // the ids or names spread over the ranks (--spread)
};
// label_edges_mpi started alone, a job of one rank that learns its place from MPI alone, or
// whose environment names another place than MPI gives it, as a launcher would.
constexpr int kAlone = -1, kAloneToldElsewhere = -2;

class Pieces : public testing::TestWithParam<std::tuple<PiecesCase, Way>> {};

// Labelled at a budget that gives one piece, a few or hundreds, or across 1 to 4 ranks, every
// input gives the output, labels file, components file and messages of one process without a
// budget, byte for byte, but for the name label_edges_mpi gives itself.
TEST_P(Pieces, GiveWhatOneProcessWithoutABudgetGives) {
  const auto &[c, way] = GetParam();
  std::vector<std::string> program = {LABEL_EDGES};
  if (way.ranks != 0) {
#ifdef LABEL_EDGES_MPI
    if (geteuid() == 0) {
      setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
      setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    }
    // Open MPI never frees some of its own blocks, among them those of plugins it unloads,
    // which LeakSanitizer cannot tell apart; memory errors are still caught.
    const char *const noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
    if (way.ranks > 0) {
      program = {MPIEXEC, "--quiet", "--oversubscribe", "-np", std::to_string(way.ranks)};
      if (kUnderAddressSanitizer)
        program.insert(program.end(), {"-x", noLeakCheck});
    } else {
      program = {"/usr/bin/env"};
      if (way.ranks == kAloneToldElsewhere)
        program.insert(program.end(), {"OMPI_COMM_WORLD_RANK=1", "OMPI_COMM_WORLD_SIZE=2"});
      if (kUnderAddressSanitizer)
        program.push_back(noLeakCheck);
    }
    program.push_back(LABEL_EDGES_MPI);
#else
    GTEST_SKIP() << "label_edges_mpi is not built: MPI was not found";
#endif
  }
  std::mt19937_64 rng(std::hash<std::string>()(c.name));
  Scratch scratch;
  std::vector<std::string> args = c.options;
  const std::vector<std::string> contents = c.files(rng);
  for (std::size_t i = 0; i < contents.size(); ++i)
    args.push_back(scratch.write("part-" + std::to_string(i), contents[i]));
  const auto run = [&](std::vector<std::string> options, const std::string &suffix,
                       const std::vector<std::string> &by) {
    options.insert(options.end(), {"--labels", scratch.path("labels" + suffix), "--components",
                                   scratch.path("components" + suffix)});
    options.insert(options.end(), args.begin(), args.end());
    return runLabelEdges(options, {}, by);
  };
  const Ran plain = run({}, ".plain", {LABEL_EDGES});
  std::vector<std::string> options;
  if (way.budget != nullptr)
    options = {"--memory", way.budget};
  if (way.spread)
    options.push_back("--spread");
  const Ran other = run(options, ".other", program);
  EXPECT_EQ(other.status, plain.status);
  EXPECT_EQ(other.out, plain.out);
  EXPECT_EQ(other.err, way.ranks == 0 ? plain.err : saidBy("label_edges_mpi", plain.err));
  EXPECT_EQ(firstDifference(readFile(scratch.path("labels.other")),
                            readFile(scratch.path("labels.plain"))),
            "")
      << "in the labels";
  EXPECT_EQ(firstDifference(readFile(scratch.path("components.other")),
                            readFile(scratch.path("components.plain"))),
            "")
      << "in the components";
}

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, Pieces,
    testing::Combine(
        testing::Values(
            PiecesCase{"ComponentAcrossEveryPiece", componentAcrossEveryPiece, {}},
            PiecesCase{"ManySmallComponents", manySmallComponents, {}},
            PiecesCase{"SparseIds", sparseIds, {}},
            PiecesCase{"NamesInSeveralFiles",
                       namesInSeveralFiles,
                       {"--names", "--delimiter", ",", "--header"}},
            PiecesCase{"BadLineInTheLastPiece", badLineInTheLastPiece, {}},
            PiecesCase{"ComponentsFirstMetOnLaterRanks", componentsFirstMetOnLaterRanks, {}},
            PiecesCase{"IdsMetFromTheHighestDown", idsMetFromTheHighestDown, {}},
            PiecesCase{"LastLineWithoutItsEnd", lastLineWithoutItsEnd, {}},
            PiecesCase{"AHeaderOnlyAtTheFileStart", aHeaderOnlyAtTheFileStart, {"--header"}},
            PiecesCase{"HeadersLeftIn", headersLeftIn, {"--names", "--delimiter", ","}},
            PiecesCase{"BadLineStartingALaterShare", badLineStartingALaterShare, {}},
            PiecesCase{"WindowsLineEndsAndAByteOrderMark", windowsLineEndsAndAByteOrderMark, {}},
            PiecesCase{"ACompressedFileAmongPlainOnes", aCompressedFileAmongPlainOnes, {}}),
        testing::Values(Way{"InHundredsOfPieces", 0, "2M"}, Way{"InAFewPieces", 0, "16M"},
                        Way{"InOnePiece", 0, "1G"}, Way{"OnOneRank", 1, nullptr},
                        Way{"OnTwoRanks", 2, nullptr}, Way{"OnThreeRanks", 3, nullptr},
                        Way{"OnFourRanks", 4, nullptr}, Way{"OnThreeRanksInPieces", 3, "3M"},
                        Way{"SpreadOverTwoRanks", 2, nullptr, true},
                        Way{"SpreadOverFourRanks", 4, nullptr, true},
                        Way{"SpreadOverThreeRanksInPieces", 3, "3M", true},
                        Way{"AloneWithoutALauncher", kAlone, nullptr},
                        Way{"AloneToldAnotherPlace", kAloneToldElsewhere, "2M"})),
    [](const testing::TestParamInfo<Pieces::ParamType> &c) {
      return std::string(std::get<0>(c.param).name) + "_" + std::get<1>(c.param).name;
    });

TEST(LabelEdges, PiecesStayWithinTheirBudget) {
  // 3,000,000 edges between 20,000 vertices: some 240 MiB, were they held at once.
  Scratch scratch;
  std::mt19937_64 rng(3);
  std::string text;
  for (int i = 0; i < 3'000'000; ++i)
    text += std::to_string(rng() % 20'000) + " " + std::to_string(rng() % 20'000) + "\n";
  const std::string file = scratch.write("edges.txt", text);
  const std::string figure = scratch.path("peak");
  const Ran run = runLabelEdges({"--memory", "32M", file}, {}, {PEAK_MEMORY, figure, LABEL_EDGES});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, summary(20'000, 3'000'000, 1, " 20000"));
  const long peakKiB = std::stol(readFile(figure));
  // AddressSanitizer's shadow and quarantine hold more than the program asks for.
  if (!kUnderAddressSanitizer) {
    EXPECT_LE(peakKiB, (32 + 64) << 10);
  }
}

TEST(LabelEdges, ABudgetTooSmallForTheVerticesSaysWhatWouldDo) {
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", plainLines(300'000));
  const Ran upFront = runLabelEdges({"--memory", "100K", file});
  EXPECT_EQ(upFront.status, 1);
  EXPECT_EQ(upFront.err, "label_edges: --memory 100K: too small; give at least 2M\n");
  // SIZE is echoed as given, never rounded to what it is not.
  EXPECT_EQ(runLabelEdges({"--memory", "1748991", file}).err,
            "label_edges: --memory 1748991: too small; give at least 2M\n");
  // The least SIZE it takes is what it names, less than a MiB over: one byte more than refused.
  EXPECT_NE(runLabelEdges({"--memory", "1748992", file}).err.find("too small for the"),
            std::string::npos);
  const Ran known = runLabelEdges({"--memory", "3M", file});
  EXPECT_EQ(known.status, 1);
  const std::string prefix = "label_edges: " + file + ":";
  EXPECT_EQ(known.err.substr(0, prefix.size()), prefix) << known.err;
  EXPECT_NE(known.err.find(": --memory 3M is too small for the "), std::string::npos) << known.err;
  // The least it names holds the vertices read so far: a run with it gets further; the size
  // it names for the whole input, from the file's size, is enough.
  const auto lineOf = [&prefix](const std::string &err) {
    return std::stol(err.substr(prefix.size()));
  };
  const auto sizeAfter = [&known](const std::string &words) {
    const std::size_t at = known.err.find(words);
    return at == std::string::npos
               ? std::string()
               : known.err.substr(at + words.size(),
                                  known.err.find_first_of(", ", at + words.size()) - at -
                                      words.size());
  };
  const std::string enough = sizeAfter("give at least "), whole = sizeAfter(", or some ");
  ASSERT_FALSE(whole.empty()) << known.err;
  const Ran further = runLabelEdges({"--memory", enough, file});
  if (further.status != 0) {
    EXPECT_GT(lineOf(further.err), lineOf(known.err)) << enough;
  }
  const Ran wholeRun = runLabelEdges({"--memory", whole, file});
  EXPECT_EQ(wholeRun.status, 0) << wholeRun.err;
}

// Files of 40,000 lines that --memory 2M cannot hold, read through from the first byte: the
// size named for the whole input finishes a rerun, and is of the file's order, not thousands
// of times it, wherever the text handed on first ends.
struct WholeInputCase {
  const char *name;
  std::string (*text)();
};
class WholeInputEstimate : public testing::TestWithParam<WholeInputCase> {};

TEST_P(WholeInputEstimate, NamesASizeThatFinishesARerun) {
  Scratch scratch;
  const std::string file = scratch.write("edges", GetParam().text());
  const Ran small = runLabelEdges({"--memory", "2M", file});
  const std::string words = ", or some ";
  const std::size_t at = small.err.find(words);
  ASSERT_NE(at, std::string::npos) << small.err;
  const std::string whole = small.err.substr(
      at + words.size(), small.err.find(' ', at + words.size()) - at - words.size());
  EXPECT_LE(std::stol(whole), 64) << small.err;
  const Ran rerun = runLabelEdges({"--memory", whole, file});
  EXPECT_EQ(rerun.status, 0) << rerun.err;
}

INSTANTIATE_TEST_SUITE_P(
    LabelEdges, WholeInputEstimate,
    testing::Values(WholeInputCase{"APath", [] { return plainLines(40'000); }},
                    WholeInputCase{"ScatteredIds",
                                   [] {
                                     std::mt19937_64 rng(11);
                                     std::string text;
                                     for (int i = 0; i < 40'000; ++i)
                                       text += std::to_string(rng() >> 20) + " " +
                                               std::to_string(rng() >> 20) + "\n";
                                     return text;
                                   }},
                    WholeInputCase{"ACompressedPath", [] { return gzipped(plainLines(40'000)); }}),
    [](const testing::TestParamInfo<WholeInputCase> &c) { return std::string(c.param.name); });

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

// The forms one generated graph is written in: ids or names, apart by blanks or a delimiter,
// with a header, plain or compressed.
enum class Form { ids, names, csv, header, gzip, zstd };

struct GeneratedCase {
  const char *name;
  std::uint64_t idRange; // ids drawn from 0 to idRange - 1
  Form form;
};

class GeneratedFile : public testing::TestWithParam<GeneratedCase> {};

TEST_P(GeneratedFile, AgreesWithAUnionFind) {
  const GeneratedCase &c = GetParam();
#ifndef LABEL_EDGES_ZSTD
  if (c.form == Form::zstd)
    GTEST_SKIP() << "label_edges is built without zstd";
#endif
  std::mt19937_64 rng(c.idRange);
  constexpr int kVertices = 60'000, kEdges = 45'000;
  std::vector<std::uint64_t> pool(kVertices);
  for (std::uint64_t &id : pool)
    id = rng() % c.idRange;
  // A vertex as the file and the labels write it.
  const auto key = [&](std::uint64_t id) {
    return (c.form == Form::names ? "v" : "") + std::to_string(id);
  };
  std::ostringstream text;
  text << (c.form == Form::header ? "source target\n" : "# generated\n");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
  for (int i = 0; i < kEdges; ++i) {
    const std::uint64_t v = pool[rng() % kVertices], w = pool[rng() % kVertices];
    edges.emplace_back(v, w);
    const char *const blanks[] = {" ", "\t", "  ", " \t"};
    const char *const separator = c.form == Form::csv ? (i % 2 ? "," : " , ") : blanks[i % 4];
    text << (i % 7 == 0 ? "  " : "") << key(v) << separator << key(w)
         << (i % 5 == 0 ? (c.form == Form::csv ? ",1.0" : " 1.0") : "")
         << (i % 3 == 0 ? "\r\n" : "\n");
    if (i % 1000 == 0)
      text << "% a comment\n\n";
  }
  std::string content = text.str();
  if (c.form == Form::gzip)
    content = gzipped(content.substr(0, content.size() / 2)) +
              gzipped(content.substr(content.size() / 2));
#ifdef LABEL_EDGES_ZSTD
  if (c.form == Form::zstd)
    content = zstdCompressed(content);
#endif
  Scratch scratch;
  const std::string file = scratch.write("edges.txt", content);
  const std::string out = scratch.path("labels.txt");
  std::vector<std::string> args = {"--labels", out, file};
  if (c.form == Form::names)
    args.insert(args.begin(), "--names");
  if (c.form == Form::csv)
    args.insert(args.begin(), {"--delimiter", ","});
  if (c.form == Form::header)
    args.insert(args.begin(), "--header");
  const Ran run = runLabelEdges(args);
  ASSERT_EQ(run.status, 0) << run.err;

  std::map<std::uint64_t, std::size_t> firstSeen; // id -> its place in order of appearance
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
  std::vector<std::pair<std::string, int>> expected; // in the labels file's order
  std::vector<long> sizes;
  for (const std::uint64_t id : byAppearance) {
    const std::size_t set = sets.find(firstSeen[id]);
    const auto [found, isNew] = numberOfSet.emplace(set, static_cast<int>(numberOfSet.size()));
    if (isNew)
      sizes.push_back(0);
    ++sizes[static_cast<std::size_t>(found->second)];
    expected.emplace_back(key(id), found->second);
  }
  if (c.form == Form::names) {
    std::sort(expected.begin(), expected.end());
  } else {
    std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
      return std::stoull(a.first) < std::stoull(b.first);
    });
  }
  std::sort(sizes.rbegin(), sizes.rend());
  std::string largest;
  for (std::size_t i = 0; i < std::min<std::size_t>(10, sizes.size()); ++i)
    largest += " " + std::to_string(sizes[i]);
  EXPECT_EQ(run.out, summary(static_cast<int>(firstSeen.size()), kEdges,
                             static_cast<int>(numberOfSet.size()), largest));

  std::istringstream written(readFile(out));
  std::string line;
  for (const auto &[vertex, number] : expected) {
    ASSERT_TRUE(std::getline(written, line)) << "no line for vertex " << vertex;
    ASSERT_EQ(line, vertex + " " + std::to_string(number));
  }
  EXPECT_FALSE(std::getline(written, line)) << "a line past the last vertex: " << line;
}

constexpr std::uint64_t kDense = 80'000, kSparse = INT64_MAX;

INSTANTIATE_TEST_SUITE_P(LabelEdges, GeneratedFile,
                         testing::Values(GeneratedCase{"DenseIds", kDense, Form::ids},
                                         GeneratedCase{"SparseIds", kSparse, Form::ids},
                                         GeneratedCase{"Names", kSparse, Form::names},
                                         GeneratedCase{"CommaDelimited", kDense, Form::csv},
                                         GeneratedCase{"WithAHeader", kSparse, Form::header},
                                         GeneratedCase{"GzipOfTwoMembers", kDense, Form::gzip},
                                         GeneratedCase{"Zstd", kSparse, Form::zstd}),
                         CaseName());

} // namespace
