// The command line, read in process: what each wrong one says, and what good ones set.
#include "../case_names.hpp"
#include "command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace label_edges;

// Reads `args`, the words after the program's name, into `options`.
Outcome readArgs(std::vector<std::string> args, Options &options) {
  // The strings are this function's own copy, so the caller's list stays as it was. The name goes
  // in before the pointers below are taken: inserting moves the strings, and pointers taken
  // earlier would no longer hold.
  args.insert(args.begin(), "label_edges");
  // These pointers last only until the function returns, while the tests read `options` and the
  // outcome afterwards, so both must hold copies of the text they keep.
  std::vector<char *> argv;
  argv.reserve(args.size());
  // By reference, since a pointer into a copy would dangle after each round.
  for (std::string &arg : args)
    argv.push_back(arg.data());
  // No null pointer closes this array, unlike the one `main` gets, so the reading must go by the
  // count.
  return readOptions(static_cast<int>(argv.size()), argv.data(), options);
}

// A command line that is not taken, and what is said of it.
struct InvocationCase {
  const char *name;
  std::vector<std::string> args;
  // Compared whole, so a change of wording fails the row.
  std::string what;
};

class WrongInvocations : public testing::TestWithParam<InvocationCase> {};

TEST_P(WrongInvocations, SayWhatIsWrong) {
  Options options;
  const Outcome wrong = readArgs(GetParam().args, options);
  // An outcome that holds nothing means the line was taken; the test must stop here then, as the
  // next lines look inside it.
  ASSERT_TRUE(wrong) << "taken";
  EXPECT_EQ(wrong->where, "");
  EXPECT_EQ(wrong->what, GetParam().what);
}

// A value may follow its option as the next word or after `=`, and rows cover both. In
// OnlyOptions, `--labels` takes `out` as its value, which leaves no word for FILE. A carriage
// return or line feed is shown as `?` in the message, so that it stays on one line.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, WrongInvocations,
    testing::Values(
        InvocationCase{"Nothing", {}, "missing FILE"},
        InvocationCase{"OnlyOptions", {"--names", "--labels", "out"}, "missing FILE"},
        InvocationCase{"LabelsLast", {"in", "--labels"}, "--labels needs OUT"},
        InvocationCase{"LabelsEmpty", {"--labels", "", "in"}, "--labels needs OUT"},
        InvocationCase{"LabelsEqualsNothing", {"--labels=", "in"}, "--labels needs OUT"},
        InvocationCase{
            "LabelsTwice", {"--labels", "a", "--labels=b", "in"}, "--labels given twice"},
        InvocationCase{"UnknownOption", {"--foo", "in"}, "unknown option --foo"},
        InvocationCase{"UnknownShortOption", {"-x", "in"}, "unknown option -x"},
        InvocationCase{"ValueForAFlag", {"--names=yes", "in"}, "--names takes no value"},
        InvocationCase{"DelimiterMissing", {"in", "--delimiter"}, "--delimiter needs C"},
        InvocationCase{"DelimiterOfTwoBytes",
                       {"--delimiter", ",;", "in"},
                       "--delimiter takes one byte other than a line end, not ',;'"},
        InvocationCase{"DelimiterACarriageReturn",
                       {"--delimiter", "\r", "in"},
                       "--delimiter takes one byte other than a line end, not '?'"},
        InvocationCase{"DelimiterALineEnd",
                       {"--delimiter", "\n", "in"},
                       "--delimiter takes one byte other than a line end, not '?'"},
        InvocationCase{"StandardInputTwice", {"-", "-"}, "- (standard input) given twice"},
        InvocationCase{"MemoryMissing", {"in", "--memory"}, "--memory needs SIZE"},
        InvocationCase{"MemoryNotASize",
                       {"--memory", "4X", "in"},
                       "--memory takes a size such as 512M or 4G, not '4X'"},
        InvocationCase{"MemoryPastTheLargest",
                       {"--memory=20000000T", "in"},
                       "--memory takes a size such as 512M or 4G, not '20000000T'"},
        InvocationCase{"EmptyFile", {""}, "FILE is empty"},
        InvocationCase{"VerticesMissing", {"in", "--vertices"}, "--vertices needs FILE"},
        InvocationCase{"ComponentsTwice",
                       {"--components", "a", "--components", "b", "in"},
                       "--components given twice"},
        InvocationCase{"ComponentsAsLabels",
                       {"--components", "a", "--labels", "a", "in"},
                       "--labels and --components name one file; give each its own"}),
    CaseName());

TEST(CommandLine, ReadsEveryOptionEitherWay) {
  Options options;
  // The delimiter here is two characters, a backslash and a `t`, read as one tab. `a` stands among
  // the options and is still an input; after `--`, `--b` is an input too, not an unknown option.
  ASSERT_FALSE(readArgs({"--labels=out", "--memory", "2MiB", "--delimiter", "\\t", "--names",
                         "--header", "a", "--", "--b", "-"},
                        options));
  EXPECT_EQ(options.labels, "out");
  ASSERT_TRUE(options.memory);
  // 2 MiB is 2 * 2^20 = 2,097,152 bytes; the text as typed is kept beside it.
  EXPECT_EQ(options.memory->bytes, std::uint64_t{2} << 20);
  EXPECT_EQ(options.memory->given, "2MiB");
  EXPECT_EQ(options.syntax.delimiter, '\t');
  EXPECT_TRUE(options.syntax.names);
  EXPECT_TRUE(options.syntax.header);
  EXPECT_EQ(options.inputs, (std::vector<std::string>{"a", "--b", "-"}));
  // No word above asks for an action, so this is the one that stands by default.
  EXPECT_EQ(options.action, Options::Action::label);
}

TEST(CommandLine, HelpAndVersionNeedNoFile) {
  for (const char *asked : {"-h", "--help", "--version"}) {
    // Fresh each round, so that an action set by one word cannot pass for the next one's.
    Options options;
    EXPECT_FALSE(readArgs({asked}, options)) << asked;
    EXPECT_NE(options.action, Options::Action::label) << asked;
  }
}

// A size as --memory takes it, and its bytes; 0 for one it does not take.
struct SizeCase {
  const char *name;
  std::string text;
  // As 0 marks a refusal, a row cannot expect a size of zero bytes.
  std::uint64_t bytes;
};

class Sizes : public testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, ReadAsBytes) {
  const std::optional<std::uint64_t> read = readSize(GetParam().text);
  // The value is streamed only when the expectation fails, which is when there is one to read. In
  // the other branch an empty result compares unequal to any number, so a refusal fails there.
  if (GetParam().bytes == 0)
    EXPECT_FALSE(read) << *read;
  else
    EXPECT_EQ(read, GetParam().bytes);
}

// Units go by powers of 1024, in either case: 3K is 3,072. The largest row is (2^24 - 1) * 2^40 =
// 2^64 - 2^40, which fits in 64 bits; one T more is 2^64, which would wrap to 0. From 3GiB on the
// expected values are shifted as 64-bit numbers, since 3 << 30 does not fit an `int`.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Sizes,
    testing::Values(SizeCase{"Bytes", "1000", 1000}, SizeCase{"BytesWithB", "1000B", 1000},
                    SizeCase{"Kibibytes", "3K", 3 << 10}, SizeCase{"LowerCase", "3m", 3 << 20},
                    SizeCase{"WithIB", "3GiB", std::uint64_t{3} << 30},
                    SizeCase{"WithB", "3TB", std::uint64_t{3} << 40},
                    SizeCase{"Largest", "16777215T", std::uint64_t{16777215} << 40},
                    SizeCase{"PastTheLargest", "16777216T", 0}, SizeCase{"UnknownUnit", "3P", 0},
                    SizeCase{"NoNumber", "M", 0}, SizeCase{"Negative", "-1M", 0},
                    SizeCase{"Fraction", "1.5G", 0}, SizeCase{"TwoUnits", "1MK", 0}),
    CaseName());

} // namespace
