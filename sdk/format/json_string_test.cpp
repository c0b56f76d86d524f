#include "sdk/format/json_string.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace sdk {
namespace {

std::string Escaped(std::string_view text, JSONEscape mode) {
  std::string out;
  AppendJSONString(out, text, mode);
  return out;
}

// One escape for the configuration files (plain) and the metadata answer
// (HTML-safe); they differ only in "<", ">" and "&".
TEST(JSONStringTest, Escapes) {
  struct Case {
    std::string in;
    std::string plain;
    std::string htmlSafe;
  };
  const Case cases[] = {
      {"plain text", "\"plain text\"", "\"plain text\""},
      {"", "\"\"", "\"\""},
      {"q\"b\\", R"("q\"b\\")", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a&b>", "\"<a&b>\"", R"("\u003ca\u0026b\u003e")"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a\xE2\x80\xA8" "b\xE2\x80\xA9", R"("a\u2028b\u2029")", R"("a\u2028b\u2029")"},
      // Each byte that starts no well-formed sequence is one replacement.
      {"bad\xFF", R"("bad\ufffd")", R"("bad\ufffd")"},
      {"cut\xE2\x82", R"("cut\ufffd\ufffd")", R"("cut\ufffd\ufffd")"},
      {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd")"},  // surrogate
      {"\xC0\xAF", R"("\ufffd\ufffd")", R"("\ufffd\ufffd")"},                  // overlong
      {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")", R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escaped(c.in, JSONEscape::kPlain), c.plain) << c.in;
    EXPECT_EQ(Escaped(c.in, JSONEscape::kHTMLSafe), c.htmlSafe) << c.in;
  }
}

// Whatever the bytes, the result is a JSON string that reads back as the
// text (with U+FFFD for broken bytes).
TEST(JSONStringTest, EveryLeadByteGivesValidJSON) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    const std::string in = std::string(1, static_cast<char>(lead)) + "\x80\x80\x80<";
    for (JSONEscape mode : {JSONEscape::kPlain, JSONEscape::kHTMLSafe}) {
      const nlohmann::json back = nlohmann::json::parse(Escaped(in, mode), nullptr, false);
      ASSERT_TRUE(back.is_string()) << lead;
      EXPECT_EQ(back.get<std::string>().back(), '<') << lead;
    }
  }
}

}  // namespace
}  // namespace sdk
