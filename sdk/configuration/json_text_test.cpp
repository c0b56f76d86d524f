/*
 * Checks EncodeIndented's exact output: two-space indentation with no final newline, key order
 * that follows the container, numbers in their shortest form, NaN and infinity rejected, and
 * strings escaped so that the text parses again. Each test builds a value, encodes it and compares
 * it with a literal string, and no state is shared between tests.
 */
#include "sdk/configuration/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sdk/json/parse.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(JSONTextTest, IndentsByTwoWithoutTrailingNewline) {
  // ordered_json keeps insertion order, so "b" comes out before "a". Empty containers print on one
  // line as [] and {}, while non-empty ones open a new indented level.
  ordered_json j = ordered_json::object();
  j["b"] = 1;
  j["a"] = ordered_json::array({1, "x"});
  j["e"] = ordered_json::array();
  j["o"] = ordered_json::object();
  j["n"] = nullptr;
  j["m"] = ordered_json{{"k", true}};
  EXPECT_EQ(EncodeIndented(j).value(),
            "{\n"
            "  \"b\": 1,\n"
            "  \"a\": [\n"
            "    1,\n"
            "    \"x\"\n"
            "  ],\n"
            "  \"e\": [],\n"
            "  \"o\": {},\n"
            "  \"n\": null,\n"
            "  \"m\": {\n"
            "    \"k\": true\n"
            "  }\n"
            "}");
}

TEST(JSONTextTest, SortedMapWritesKeysInByteOrder) {
  // json keeps its keys sorted by byte value, so "B" (0x42) precedes "a" (0x61) and "b". The
  // nested object is sorted the same way, giving "Z" before "z".
  json j = json::object();
  j["b"] = 1;
  j["B"] = 2;
  j["a"] = json{{"z", 1}, {"Z", 2}};
  EXPECT_EQ(EncodeIndented(j).value(), "{\n  \"B\": 2,\n  \"a\": {\n    \"Z\": 2,\n    \"z\": 1\n  },\n  \"b\": 1\n}");
}

TEST(JSONTextTest, NumbersInShortestForm) {
  struct Case {
    json value;
    const char* text;
  };
  // Integral doubles lose their fraction (5.0 gives "5"). 1e20 is written out in full but 1e21
  // switches to an exponent, and -0.0 keeps its sign.
  const Case cases[] = {
      {json(5), "5"},
      {json(-7), "-7"},
      {json(18446744073709551615ULL), "18446744073709551615"},
      {json(5.0), "5"},
      {json(2.5), "2.5"},
      {json(0.1), "0.1"},
      {json(1e20), "100000000000000000000"},
      {json(1e21), "1e+21"},
      {json(0.000001), "0.000001"},
      {json(1.5e-7), "1.5e-7"},
      {json(-0.0), "-0"},
      {json(1.7976931348623157e308), "1.7976931348623157e+308"},
  };
  // Streaming dump() after the check names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(EncodeIndented(c.value).value(), c.text) << c.value.dump();
}

TEST(JSONTextTest, NonFiniteNumbersAreErrors) {
  // A non-finite number fails the encode whether it is the whole value or nested in an object.
  EXPECT_FALSE(EncodeIndented(json(std::nan(""))).ok());
  EXPECT_FALSE(EncodeIndented(json{{"a", std::numeric_limits<double>::infinity()}}).ok());
}

// Strings go through the shared escape (sdk/format/json_string.h): keys and
// values alike, and broken bytes come out as text that reads back.
TEST(JSONTextTest, EscapesKeysAndValuesAndRepairsBrokenUTF8) {
  json j = json::object();
  j["k\"<\xFF"] = "v\n&\xE2\x82";
  const std::string text = EncodeIndented(j).value();
  EXPECT_EQ(text, "{\n  \"k\\\"<\\ufffd\": \"v\\n&\\ufffd\\ufffd\"\n}");
  EXPECT_TRUE(sdk::json::ParseJSON(text).ok());
}

}  // namespace
}  // namespace sdk::configuration
