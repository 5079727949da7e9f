// Reading lines into edges, in process: reading stopped whenever the edges are full and taken
// up again gives what one reading gives, batches and lines of other forms alike.
#include "edge_reader.hpp"
#include "id_numbers.hpp"
#include "name_numbers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace label_edges;

// The pairs read from `text` with room for `room` edges at a time, the edges taken away each
// time they are full; the line reached at the end.
template <class Numbers>
std::vector<std::int32_t> readWithRoom(const std::string &text, std::int64_t room,
                                       const Syntax &syntax, std::int64_t &line) {
  RandomWords random;
  Numbers numbers(random);
  Edges edges;
  edges.limit = room;
  EdgeReader<Numbers> reader(syntax, numbers, edges);
  reader.startFile("in");
  std::vector<std::int32_t> all;
  const char *at = text.data();
  for (;;) {
    const auto stop = reader.read(at, text.data() + text.size());
    all.insert(all.end(), edges.pairs.begin(), edges.pairs.end());
    edges.pairs.clear();
    if (stop != EdgeReader<Numbers>::Stop::edgesFull) {
      EXPECT_EQ(stop, EdgeReader<Numbers>::Stop::textEnd) << reader.failure().what;
      break;
    }
  }
  line = reader.lineReached();
  return all;
}

TEST(EdgeReader, StoppedWhenFullGoesOnWhereItStopped) {
  std::string text = "# ids\n";
  for (int i = 0; i < 300; ++i) // batches of lines of two ids, cut by other forms
    text += i % 97 == 0 ? "\t" + std::to_string(i) + " 7 more\r\n" : std::to_string(i) + " 3\n";
  text += "\n5 8";
  std::int64_t wholeLine = 0;
  const std::vector<std::int32_t> whole =
      readWithRoom<IdNumbers>(text, INT32_MAX, Syntax{}, wholeLine);
  ASSERT_EQ(whole.size(), 2u * 301);
  for (const std::int64_t room : {1, 2, 63, 64, 65}) {
    std::int64_t line = 0;
    EXPECT_EQ(readWithRoom<IdNumbers>(text, room, Syntax{}, line), whole) << room;
    EXPECT_EQ(line, wholeLine) << room;
  }
}

TEST(EdgeReader, NamesStoppedWhenFullGoOnToo) {
  const std::string text = "from,to\nb, a\n\na,c\nc,c\n";
  Syntax syntax;
  syntax.names = true;
  syntax.delimiter = ',';
  syntax.header = true;
  std::int64_t line = 0;
  const std::vector<std::int32_t> expected = {0, 1, 1, 2, 2, 2};
  EXPECT_EQ(readWithRoom<NameNumbers>(text, 1, syntax, line), expected);
  EXPECT_EQ(line, 6);
}

} // namespace
