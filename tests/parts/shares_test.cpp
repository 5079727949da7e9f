// The ranks' shares of the inputs, in process: cuts at line starts, and files that go whole.
#include "../case_names.hpp"
#include "shares.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace label_edges;

// A file of its own, removed afterwards.
class TextFile {
public:
  // The path member is set before this body runs, and the temporary stream closes at the end of
  // the statement, so the text is on disk once construction ends. Binary mode keeps each "\r\n" as
  // given, so offsets in the text match those in the file.
  explicit TextFile(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
  // A copy would share the path, and whichever went first would remove the file under the other.
  TextFile(const TextFile &) = delete;
  TextFile &operator=(const TextFile &) = delete;
  ~TextFile() { std::remove(path.c_str()); }
  // The process id keeps test processes running side by side apart, and the object's address keeps
  // apart the files alive within one.
  std::string path = testing::TempDir() + "shares_" + std::to_string(getpid()) + "_" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(this));
};

// Where the line starting at or after `at` starts in `text`.
struct StartCase {
  const char *name;
  std::string text;
  std::uint64_t at, start;
};

class LineStarts : public testing::TestWithParam<StartCase> {};

TEST_P(LineStarts, FollowTheLineEnds) {
  const TextFile file(GetParam().text);
  EXPECT_EQ(lineStartFrom(file.path, GetParam().at, GetParam().text.size()), GetParam().start);
}

// In "0 1\n2 3\n" lines start at 0 and 4, so 1 moves on to 4, while 5 finds no further line and
// gives the size, 8. Offset 4 of "0 1\r\n" is the '\n' of a pair, which still belongs to the first
// line, hence 5.
INSTANTIATE_TEST_SUITE_P(Shares, LineStarts,
                         testing::Values(StartCase{"AtTheStart", "0 1\n2 3\n", 0, 0},
                                         StartCase{"AtALineStart", "0 1\n2 3\n", 4, 4},
                                         StartCase{"WithinALine", "0 1\n2 3\n", 1, 4},
                                         StartCase{"AfterTheLastLineStart", "0 1\n2 3\n", 5, 8},
                                         StartCase{"PastTheEnd", "0 1\n", 9, 4},
                                         StartCase{"BetweenCrAndLf", "0 1\r\n2 3\r\n", 4, 5},
                                         StartCase{"AfterALoneCr", "0 1\r2 3\r", 4, 4},
                                         StartCase{"AcrossAReadOfItsOwn",
                                                   std::string(70000, '#') + "\n0 1\n", 5, 70001}),
                         CaseName());

// Every byte of `path`, `size` long, in exactly one share of `ranks` ranks, in rank order.
void expectCoveredOnce(const std::string &path, std::uint64_t size, int ranks) {
  std::uint64_t next = 0;
  for (int rank = 0; rank < ranks; ++rank)
    for (const Share &share : sharesOf(rank, ranks, {path})) {
      // Equality with the previous share's end rules out both a gap and an overlap; a rank without
      // shares leaves `next` as it was.
      EXPECT_EQ(share.source.begin, next) << "rank " << rank;
      next = share.source.end;
    }
  EXPECT_EQ(next, size);
}

TEST(Shares, SplitAPlainFileAtLineStartsCoveringItOnce) {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += std::to_string(i) + " " + std::to_string(i * 7) + (i % 3 == 0 ? "\r\n" : "\n");
  const TextFile file(text);
  for (const int ranks : {1, 2, 3, 7, 64})
    expectCoveredOnce(file.path, text.size(), ranks);
  for (const Share &share : sharesOf(1, 3, {file.path})) {
    EXPECT_FALSE(share.source.whole);
    // Every line here ends in '\n', even after a '\r'. Reading the byte before needs a begin above
    // 0, expected of the middle rank of three.
    EXPECT_EQ(text[share.source.begin - 1], '\n');
  }
}

TEST(Shares, CompressedFilesAndManyFilesGoWhole) {
  // The two bytes that open a gzip file, followed by filler that is no valid stream.
  const TextFile compressed(std::string("\x1f\x8b", 2) + std::string(1000, 'x'));
  const TextFile first("0 1\n"), second("2 3\n");
  int owners = 0;
  for (int rank = 0; rank < 4; ++rank) {
    const std::vector<Share> shares = sharesOf(rank, 4, {compressed.path});
    owners += static_cast<int>(shares.size());
    for (const Share &share : shares)
      EXPECT_TRUE(share.source.whole);
  }
  // Summed over all four ranks, so one rank holds the file and the others get nothing.
  EXPECT_EQ(owners, 1);
  const std::vector<Share> ofRankOne = sharesOf(1, 2, {first.path, second.path});
  ASSERT_EQ(ofRankOne.size(), 1u);
  EXPECT_EQ(ofRankOne[0].file, 1u);
  EXPECT_TRUE(ofRankOne[0].source.whole);
}

} // namespace
