/*
 * Checks TextRepair on whole texts and on the same texts fed in two pieces cut at every offset, so
 * each case must come out the same whichever byte a piece ends on. It also checks that a piece
 * needing no mending comes back as the caller's own bytes.
 */
#include "sdk/json/text_repair.h"

#include <gtest/gtest.h>

#include <string>

namespace sdk::json {
namespace {

using namespace std::string_literals;

// Repairs the text fed in two pieces cut at the given place.
std::string RepairedInTwo(const std::string& text, std::size_t cut) {
  // One TextRepair serves both pieces, because the bytes held back from the first live in it and
  // are joined to the second. Feed clears out on each call and may return a view into it, so the
  // first result is appended before the second call.
  TextRepair repair;
  std::string out, result;
  result.append(repair.Feed(std::string_view(text).substr(0, cut), false, out));
  result.append(repair.Feed(std::string_view(text).substr(cut), true, out));
  return result;
}

TEST(TextRepair, MendsWhatJSONTextMayNotHoldWhereverThePiecesEnd) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text;
    std::string repaired;
  };
  const Case cases[] = {
      {"ASCII", R"({"a":"b\\u0041"})", R"({"a":"b\\u0041"})"},
      {"well-formed UTF-8", "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\"",
       "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
      {"a Latin-1 byte", "\"Z\xFCrich\"", "\"Z" + fffd + "rich\""},
      {"a truncated sequence", "\"\xE6\x97x\"", "\"" + fffd + fffd + "x\""},
      {"a second byte no sequence continues with", "\"\xC3\xC3\"", "\"" + fffd + fffd + "\""},
      {"an overlong form and an encoded surrogate", "\xC0\xAF\xED\xA0\x80", fffd + fffd + fffd + fffd + fffd},
      {"a sequence cut by the end", "ab\xE6\x97", "ab" + fffd + fffd},
      {"a surrogate pair stays", R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
      {"a lone high surrogate", R"("\ud800x")", R"("\ufffdx")"},
      {"a high surrogate before another escape", R"("\uD800\n")", R"("\ufffd\n")"},
      {"a high surrogate at the end", R"("\ud800)", R"("\ufffd)"},
      {"two high surrogates then a low one", R"("\ud800\ud801\udc00")", R"("\ufffd\ud801\udc00")"},
      {"a lone low surrogate", R"("\uDC00")", R"("\ufffd")"},
      {"an escaped backslash is no escape", R"("\\ud800")", R"("\\ud800")"},
      {"an escape that is not JSON is left to the parser", R"("\uZZZZ\u12")", R"("\uZZZZ\u12")"},
      {"a backslash at the end", "\"a\\", "\"a\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepairedText(c.text), c.repaired) << c.name;
    // The cut runs from 0 to the full size inclusive, so an empty first piece and an empty last
    // piece are tried too.
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      EXPECT_EQ(RepairedInTwo(c.text, cut), c.repaired) << c.name << ", cut at " << cut;
    }
  }
}

TEST(TextRepair, HandsBackAPieceThatNeedsNothing) {
  const std::string piece = R"({"name":"caf\u00e9 é"})";
  std::string out;
  // Pointers are compared, not contents: a non-surrogate escape and well-formed UTF-8 need no
  // mending, so Feed returns the piece itself.
  EXPECT_EQ(TextRepair().Feed(piece, true, out).data(), piece.data());
}

}  // namespace
}  // namespace sdk::json
