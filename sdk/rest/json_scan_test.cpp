#include "sdk/rest/json_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sdk::rest {
namespace {

// Where the first value ends, fed whole and split at every byte: strings
// long enough to be scanned in blocks, with quotes and backslashes inside and
// at the edges of those blocks.
TEST(FirstValueScanner, FindsTheEndOfTheFirstValue) {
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
      FirstValueScanner scanner;
      std::size_t taken = scanner.Feed(std::string_view(text).substr(0, split));
      if (!scanner.Complete()) taken += scanner.Feed(std::string_view(text).substr(split));
      EXPECT_TRUE(scanner.Complete()) << "split at " << split;
      EXPECT_EQ(taken, c.value.size()) << "split at " << split;
    }
  }
}

}  // namespace
}  // namespace sdk::rest
