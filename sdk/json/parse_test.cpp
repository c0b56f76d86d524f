/*
 * Checks ParseJSON on whole texts: which inputs it accepts or refuses, where the nesting cap
 * falls, and which numbers keepNumberTexts holds as their text, read back through the binary
 * subtype.
 */
#include "sdk/json/parse.h"

#include <gtest/gtest.h>

#include <string>

namespace sdk::json {
namespace {

TEST(ParseJSON, RefusesBrokenAndTooDeepDocuments) {
  EXPECT_TRUE(ParseJSON("{\"a\": [1, {\"b\": null}]}").ok());
  // The brackets are inside a string, so they add no nesting and the text is a plain string.
  EXPECT_TRUE(ParseJSON("\"[[[[\"").ok());
  EXPECT_FALSE(ParseJSON("").ok());
  EXPECT_FALSE(ParseJSON("{\"a\": ").ok());
  EXPECT_FALSE(ParseJSON("{} {}").ok());
  EXPECT_FALSE(ParseJSON("1e400").ok());
  // Open checks the stack size before it pushes, so 512 open lists pass and the one after them
  // fails.
  EXPECT_TRUE(ParseJSON(std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']')).ok());
  EXPECT_FALSE(ParseJSON(std::string(kMaxNesting + 1, '[') + std::string(kMaxNesting + 1, ']')).ok());
}

// Only numbers that would not be written back as they came are held as text.
TEST(ParseJSON, KeepsTheTextOfNumbersThatWouldChange) {
  const Result<nlohmann::json> parsed =
      ParseJSON(R"({"a": 12, "b": -0, "c": 1.50, "d": "-0 1.5", "e": [1e2, 100000000000000000000, -7]})",
                {.keepNumberTexts = true});
  ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
  auto text = [](const nlohmann::json& value) {
    if (!value.is_binary() || value.get_binary().subtype() != kNumberTextSubtype) return std::string("(number)");
    return std::string(value.get_binary().begin(), value.get_binary().end());
  };
  EXPECT_EQ(text(parsed->at("a")), "(number)");
  EXPECT_EQ(text(parsed->at("b")), "-0");
  EXPECT_EQ(text(parsed->at("c")), "1.50");
  // NumberTexts skips strings, so these texts stay one string and the numbers after them still
  // line up in order.
  EXPECT_EQ(parsed->at("d"), "-0 1.5");
  EXPECT_EQ(text(parsed->at("e")[0]), "1e2");
  // Twenty digits pass the 18-digit limit of DecodesToItself, so even this integer is kept as
  // text.
  EXPECT_EQ(text(parsed->at("e")[1]), "100000000000000000000");
  EXPECT_EQ(parsed->at("e")[2], -7);
  EXPECT_EQ(ParseJSON("-0")->get<int>(), 0);  // kept only when asked
}

}  // namespace
}  // namespace sdk::json
