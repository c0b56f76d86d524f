#include "sdk/rest/value_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sdk::rest {
namespace {

// Where the first value ends, fed whole and split at every byte: strings
// long enough to be scanned in blocks, with quotes and backslashes inside and
// at the edges of those blocks.
TEST(ValueEnds, FindsTheEndOfTheFirstValue) {
  struct Case {
    std::string value;  // the first value, whitespace before it included
    std::string rest;   // what follows it
  };
  const std::vector<Case> cases = {
      {R"({"a":"b"})", R"( {"c":1})"},
      {R"(["0123456789abcdef0123456789abcdef"])", "]"},
      {R"(["0123456789abcde\"]{[0123456789abcdef"])", "x"},
      {R"(["0123456789abcdef\\", "}"])", "]]"},
      {R"({"k":"0123456789abcdef0123456789abcde\\\"}", "n":[{}]})", "}"},
      {R"(  "0123456789abcdef0123456789 \"quoted\" ")", R"("next")"},
      {"[\"\xc3\xa9\xe6\x97\xa5 0123456789abcdef\"]", "]"},
      {"12.5e3", ", 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = c.value + c.rest;
    for (std::size_t split = 0; split <= text.size(); ++split) {
      ValueEnds scanner;
      std::size_t taken = scanner.Feed(std::string_view(text).substr(0, split));
      if (!scanner.Complete()) taken += scanner.Feed(std::string_view(text).substr(split));
      EXPECT_TRUE(scanner.Complete()) << "split at " << split;
      EXPECT_EQ(taken, c.value.size()) << "split at " << split;
    }
  }
}

// A random value in which braces, brackets, quotes and backslashes sit inside
// strings at every offset of a 64-byte block.
std::string RandomValue(std::mt19937& random, int depth) {
  static const char* const kPieces[] = {
      "a", "{", "}", "[", "]", "\\\"", "\\\\", " ", ":", ",", "\xc3\xa9", "0123456789abcdef0123456789abcdef"};
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto text = [&] {
    std::string out = "\"";
    for (unsigned n = pick(12); n > 0; --n) out += kPieces[pick(std::size(kPieces))];
    return out + "\"";
  };
  const unsigned kind = depth == 0 ? 3 + pick(2) : depth > 4 ? pick(3) : pick(5);
  std::string out;
  switch (kind) {
    case 0:
      return "12.5";
    case 1:
    case 2:
      return text();
    case 3:
      out = "[";
      for (unsigned n = pick(7); n > 0; --n) out += RandomValue(random, depth + 1) + (n > 1 ? "," : "");
      return out + "]";
    default:
      out = "{";
      for (unsigned n = pick(7); n > 0; --n)
        out += text() + ":" + RandomValue(random, depth + 1) + (n > 1 ? "," : "");
      return out + "}";
  }
}

// Long values go through the block scan; fed whole or in pieces, the scanner
// finds the same end as it does byte by byte.
TEST(ValueEnds, BlocksFindTheSameEnd) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::string value = RandomValue(random, 0);
    const std::string text = value + (round % 2 != 0 ? " ]]}}" : "{\"next\":[1]}");
    SCOPED_TRACE(text);
    for (std::size_t split :
         {text.size(), std::size_t{1}, std::size_t{63}, std::size_t{64}, text.size() / 2}) {
      ValueEnds scanner;
      std::size_t taken = scanner.Feed(std::string_view(text).substr(0, split));
      if (!scanner.Complete())
        taken += scanner.Feed(std::string_view(text).substr(std::min(split, text.size())));
      EXPECT_TRUE(scanner.Complete()) << "split at " << split;
      EXPECT_EQ(taken, value.size()) << "split at " << split;
    }
    // The ends of the elements, found in blocks and byte by byte.
    ValueEnds whole, bytes;
    whole.NoteElementEnds();
    bytes.NoteElementEnds();
    whole.Feed(text);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < text.size() && !bytes.Complete(); ++i) taken += bytes.Feed(text.substr(i, 1));
    EXPECT_EQ(taken, value.size()) << "byte by byte";
    EXPECT_EQ(whole.TakeElementEnds(), bytes.TakeElementEnds());
  }
}

TEST(ValueEnds, NotesWhereContainerElementsEnd) {
  const std::string text = R"( [{"a":"}]"}, [1,{}], 2, "x", {"b":{"c":[]}}] [])";
  ValueEnds scanner;
  scanner.NoteElementEnds();
  // Fed in two pieces: offsets count from the first byte of all.
  std::size_t taken = scanner.Feed(std::string_view(text).substr(0, 9));
  taken += scanner.Feed(std::string_view(text).substr(9));
  EXPECT_EQ(taken, text.size() - 3);
  EXPECT_EQ(scanner.TakeElementEnds(), (std::vector<std::size_t>{11, 19, 43}));
  EXPECT_TRUE(scanner.TakeElementEnds().empty());
}

}  // namespace
}  // namespace sdk::rest
