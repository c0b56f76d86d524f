/*
 * Checks that decoding reply text through Into gives the same records and the same error texts by
 * every route it can take: element by element, through the whole parsed document, through the fast
 * reader for FlatFields records, and while the body arrives in pieces through Client::Do.
 * DocumentOnly serves as the reference because it forwards only the document calls. Other tests
 * cover the nesting cap, syntax errors leaving targets untouched, how the fast reader sizes a
 * list, and the ValidUTF8WithoutNul check.
 */
#include "sdk/rest/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/rest/client.h"
#include "sdk/rest/request.h"

namespace sdk::rest {
namespace {

using ::testing::StartsWith;

// A record that is read through JSONObject rather than as a FlatFields record.
struct Entry {
  std::string name;
  bool on = false;
};
Error FromJSON(const nlohmann::json& value, Entry& out) {
  return JSONObject(value, "Entry").Field("name", out.name).Field("on", out.on).Done();
}
// Needed by EXPECT_EQ when it compares vectors of Entry.
bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.on == b.on; }

// A list decoded from text element by element ends as the whole parsed
// document decodes: the same entries, the same first error.
TEST(DecodeJSONText, ListsDecodeAsTheWholeDocument) {
  // Covers an empty list, a key matched by letter case, a null element, unknown nested keys,
  // elements of the wrong kind, and a top-level null and object.
  const std::vector<std::string> texts = {
      R"([])",
      R"([{"name":"a","on":true},{"NAME":"b"},null,{}])",
      R"(  [ {"name":"a","extra":[1,{"x":[]}]} , {"name":"b","on":false} ]  )",
      R"([{"name":1},{"name":"b","on":"yes"},{"on":true}])",  // first error and later entries kept
      R"([1,"x",[2],{"name":"d"}])",
      R"(null)",
      R"({"name":"an object"})",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<Entry> streamed = {{"old", true}};
    // The Into type is deduced from its argument by class template argument deduction.
    Into streamedTarget(streamed);
    const Error streamedError = DecodeJSONText(text, streamedTarget);

    std::vector<Entry> whole = {{"old", true}};
    // The reference decode parses all the text first and decodes the document in one step; every
    // text here is valid JSON, so parse does not throw.
    const Error wholeError = sdk::rest::FromJSON(nlohmann::json::parse(text), whole);
    // Records are compared even when both decodes fail, so the streamed decode must go on past a
    // bad element as the whole decode does, keeping later entries as in the fourth text.
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(streamedError.Message(), wholeError.Message());
  }
}

TEST(DecodeJSONText, SyntaxErrorsLeaveTheTargetAsItWas) {
  // An unfinished list, text after the value, empty text and an unclosed object: each is a syntax
  // error.
  for (const char* text : {R"([{"name":"a"},{"name":"b"},)", R"([{"name":"a"}] x)", "", R"({"name":"a")"}) {
    SCOPED_TRACE(text);
    std::vector<Entry> list = {{"old", true}};
    Into listTarget(list);
    EXPECT_THAT(DecodeJSONText(text, listTarget).Message(), StartsWith("[json.exception.parse_error."));
    // A syntax error must leave the old contents, not a list filled up to the point of the error.
    EXPECT_EQ(list, (std::vector<Entry>{{"old", true}}));

    Entry entry{"old", true};
    Into entryTarget(entry);
    EXPECT_THAT(DecodeJSONText(text, entryTarget).Message(), StartsWith("[json.exception.parse_error."));
    EXPECT_EQ(entry, (Entry{"old", true}));
  }
}

// Alternates array and object wrappers around inner; Nested(3, "1") gives [{"k":[1]}].
std::string Nested(int levels, const std::string& inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
  text += inner;
  for (int i = levels - 1; i >= 0; --i) text += i % 2 == 0 ? "]" : "}";
  return text;
}

TEST(DecodeJSONText, NestingIsCapped) {
  const std::string tooDeep = "response body nests deeper than 10000 levels";
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty: decodes
  };
  // Nested(kMaxNesting, ...) opens exactly kMaxNesting levels, the deepest that decodes; the last
  // case wraps that depth in one more list, and the never-closed case must fail on depth rather
  // than on the missing end.
  const std::vector<Case> cases = {
      {"at the cap", Nested(kMaxNesting, "1"), ""},
      {"one level past it", Nested(kMaxNesting + 1, "1"), tooDeep},
      {"far past it, never closed", std::string(1 << 20, '['), tooDeep},
      {"past it inside an element", "[{\"name\":\"a\"}," + Nested(kMaxNesting, "2") + "]", tooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> list;
    Into listTarget(list);
    // Accepts any document, so its only possible error is one from parsing, here the depth cap.
    struct Whole final : JSONTarget {
      Error DecodeJSON(const nlohmann::json&) override { return {}; }
    } whole;
    const Error listError = DecodeJSONText(c.text, listTarget);
    const Error wholeError = DecodeJSONText(c.text, whole);
    if (c.error.empty()) {
      EXPECT_FALSE(listError) << listError.Message();
      // The text at the cap decodes to a one-element list: its outer array holds a single object
      // whose key k is ignored.
      EXPECT_EQ(list.size(), 1u);
      EXPECT_FALSE(wholeError) << wholeError.Message();
    } else {
      EXPECT_EQ(listError.Message(), c.error);
      EXPECT_EQ(wholeError.Message(), c.error);
      // Even the last case, whose first element is a valid record, must leave nothing behind once
      // the depth error is hit.
      EXPECT_TRUE(list.empty());
    }
  }
}

// A record the fast reader takes: texts and switches only.
struct Flat {
  std::string name;
  std::string kind;
  bool on = false;
};
bool operator==(const Flat& a, const Flat& b) { return a.name == b.name && a.kind == b.kind && a.on == b.on; }
// Lets gtest print a Flat in failure messages.
void PrintTo(const Flat& f, std::ostream* out) {
  *out << '{' << f.name << ", " << f.kind << ", " << f.on << '}';
}

}  // namespace

// An explicit specialization belongs in sdk::rest, where FlatFields is declared, so the anonymous
// namespace is closed around it.
template <>
struct FlatFields<Flat> {
  static constexpr std::string_view kName = "Flat";
  // Listed in declaration order; the switch entry leaves text null, so FromFlatJSON reads it
  // through flag.
  static constexpr std::array<FlatField<Flat>, 3> kFields = {{
      {"name", &Flat::name},
      {"kind", &Flat::kind},
      {"on", nullptr, &Flat::on},
  }};
};

namespace {

// Gives Flat the same field rules on the document path as on the fast reader, so the two can be
// compared.
Error FromJSON(const nlohmann::json& value, Flat& out) { return FromFlatJSON(value, out); }

// Decodes through the document only: what the fast reader must match.
template <class T>
class DocumentOnly final : public JSONTarget {
 public:
  explicit DocumentOnly(T& record) : into_(record) {}
  // Only DecodeJSON and Elements are forwarded to the wrapped Into, so the fast reader that Into
  // exposes as DecodeFlat is never used through this target.
  Error DecodeJSON(const nlohmann::json& value) override { return into_.DecodeJSON(value); }
  std::unique_ptr<JSONElements> Elements() override { return into_.Elements(); }

 private:
  Into<T> into_;
};

// Opens levels brackets and closes as many: Deep(2) is [[]]. Nesting 60 deep inside a record is
// taken by the fast reader, but 70 deep is left to the document.
std::string Deep(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Every text decodes to the same records and the same error text with the
// fast reader as through the document; the fast reader takes the ordinary
// texts and leaves the unusual ones to the document.
struct FlatCase {
  std::string text;
  // Whether DecodeFlat alone should accept the text.
  bool fast;  // the fast reader takes it
};

// Lists of Flat records, ordinary and unusual.
std::vector<FlatCase> FlatLists() {
  using namespace std::string_literals;
  // The first seven cases are ordinary lists the fast reader must take, among them escapes,
  // multi-byte UTF-8 and a 23-digit integer under an unknown key; every later case must be
  // declined.
  return {
      {R"([])", true},
      {R"( [ {"name":"a","kind":"k","on":true} , {"on":false,"name":"b"} ] )", true},
      {R"([{"name":"a","x":{"y":[1,-2.5e3,true,null,"s",{"name":"inner"}]},"z":12345678901234567890123}])",
       true},
      {R"([{"name":null,"on":null,"kind":"k"},{}])", true},
      {R"([{"name":"\"\\\/\b\f\n\r\t\u0041\u00e9\u0000"}])", true},
      {"[{\"name\":\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\",\"x\":\"\\\\uDC00\"}]", true},
      {"[{\"x\":" + Deep(60) + ",\"name\":\"n\"}]", true},
      // Left to the document: the kind of a field, of an element or of the list.
      {R"([{"name":1},{"name":"b","on":"yes"},{"on":true}])", false},
      {R"([{"on":"yes"}])", false},
      {R"([{"name":{"a":1}}])", false},
      {R"([{"name":["a"]}])", false},
      {R"([{"name":"a"},null])", false},
      {R"([1,"x",[2],{"name":"d"}])", false},
      {R"(null)", false},
      {R"({"name":"an object"})", false},
      // Keys the document matches by letter case, or repeats.
      {R"([{"NAME":"b"}])", false},
      {R"([{"Name":"b","name":"a"}])", false},
      {R"([{"name":"a","name":"b"}])", false},
      {R"([{"on":true,"on":null}])", false},
      // Strings the document refuses.
      {R"([{"x":"\uDC00"}])", false},
      {R"([{"x":"\udfff","name":"a"}])", false},
      {R"([{"x":"\uD83D\uDE00"}])", false},
      {R"([{"x":"\uD83D"}])", false},
      {"[{\"x\":\"\xC0\xAF\"}]", false},
      {"[{\"x\":\"\xED\xA0\x80\"}]", false},
      {"[{\"x\":\"\xF4\x90\x80\x80\"}]", false},
      {"[{\"x\":\"\xE6\x97\"}]", false},
      {"[{\"x\":\"\x01\"}]", false},
      {"[{\"x\":\"a\0b\"}]"s, false},
      {"[{\"x\":1}]\0"s, false},
      // Numbers the document refuses or reads differently near the limit.
      {R"([{"x":1e400}])", false},
      {R"([{"x":-1.7976931348623159e308}])", false},
      {"[{\"x\":1" + std::string(400, '0') + "}]", false},
      // Syntax, a byte order mark, nesting.
      {"\xEF\xBB\xBF[]", false},
      {R"([{"name":"a"},)", false},
      {R"([{"name":"a"}] x)", false},
      {"", false},
      {" ", false},
      {R"([{"name":"a",}])", false},
      {R"([{"name":'a'}])", false},
      {"[{\"x\":" + Deep(70) + "}]", false},
      {"[{\"x\":" + std::string(100000, '[') + "}]", false},
  };
}

TEST(DecodeJSONText, FastReaderDecodesAsTheDocument) {
  using Case = FlatCase;
  const std::vector<Case> lists = FlatLists();
  for (const Case& c : lists) {
    SCOPED_TRACE(c.text);
    std::vector<Flat> fast = {{"old", "old", true}};
    Into<std::vector<Flat>> fastTarget(fast);
    std::vector<Flat> document = fast;
    DocumentOnly<std::vector<Flat>> documentTarget(document);
    // Into may take the fast reader while DocumentOnly cannot, and both start from the same old
    // record, so any difference in records or error text is the fast reader's.
    const Error fastError = DecodeJSONText(c.text, fastTarget);
    const Error documentError = DecodeJSONText(c.text, documentTarget);
    EXPECT_EQ(fast, document);
    EXPECT_EQ(fastError.Message(), documentError.Message());

    std::vector<Flat> probe = {{"old", "old", true}};
    Into<std::vector<Flat>> probeTarget(probe);
    // When DecodeFlat returns false it must not have touched the target, so the document path can
    // still start from the old contents.
    EXPECT_EQ(probeTarget.DecodeFlat(c.text), c.fast);
    if (!c.fast) EXPECT_EQ(probe, (std::vector<Flat>{{"old", "old", true}}));
  }

  // Single records: a top-level object is taken, even when a wrong kind sits under an unknown key,
  // but a wrong field kind, a key matched by letter case, a list, a string, null or trailing text
  // is declined.
  const std::vector<Case> records = {
      {R"({"name":"a"})", true},  // the other fields stay as they were
      {R"({"name":null,"x":[{"on":1}],"on":false})", true},
      {R"({})", true},
      {R"({"name":5})", false},
      {R"({"ON":true})", false},
      {R"([{"name":"a"}])", false},
      {R"("name")", false},
      {R"(null)", false},
      {R"({"name":"a"} {})", false},
  };
  for (const Case& c : records) {
    SCOPED_TRACE(c.text);
    Flat fast{"old", "old", true};
    Into<Flat> fastTarget(fast);
    Flat document = fast;
    DocumentOnly<Flat> documentTarget(document);
    const Error fastError = DecodeJSONText(c.text, fastTarget);
    const Error documentError = DecodeJSONText(c.text, documentTarget);
    EXPECT_EQ(fast, document);
    EXPECT_EQ(fastError.Message(), documentError.Message());

    Flat probe{"old", "old", true};
    Into<Flat> probeTarget(probe);
    EXPECT_EQ(probeTarget.DecodeFlat(c.text), c.fast);
    if (!c.fast) EXPECT_EQ(probe, (Flat{"old", "old", true}));
  }
}

// A long list takes room for its records once, from how much of the text
// the first records cover, instead of doubling (and copying) ten times; the
// room never exceeds four times the size of the text.
TEST(DecodeJSONText, FastReaderMakesRoomForTheListOnce) {
  std::string text = "[";
  for (int i = 0; i < 1100; ++i) {
    // Numbers from 10000 on all have five digits, so every record has the same length and the
    // first records predict the rest.
    const std::string number = std::to_string(10000 + i);  // records of one size
    text += std::string(i ? "," : "") + R"({"name":"n)" + number + R"(","on":true})";
  }
  text += "]";
  std::vector<Flat> list;
  Into listTarget(list);
  ASSERT_FALSE(DecodeJSONText(text, listTarget));
  ASSERT_EQ(list.size(), 1100u);
  EXPECT_EQ(list.back(), (Flat{"n11099", "", true}));
  // The bound is 1100 * 12 / 10 = 1320, close to one reservation for the final count; a vector
  // grown by doubling from a small start would usually end well above it.
  EXPECT_LT(list.capacity(), 1100u * 12 / 10);

  // Small records first, then a large one: the guess is bounded.
  std::string skewed = "[";
  for (int i = 0; i < 8; ++i) skewed += "{},";
  // Eight records of three bytes each, then one of about 100 KB: a count estimated from the small
  // ones alone would be huge.
  skewed += R"({"name":")" + std::string(100000, 'x') + R"("},{}])";
  std::vector<Flat> few;
  Into fewTarget(few);
  ASSERT_FALSE(DecodeJSONText(skewed, fewTarget));
  ASSERT_EQ(few.size(), 10u);
  // The text is about 100 KB, so the room taken for the records may not pass about 400 KB, however
  // many records the first eight suggested.
  EXPECT_LE(few.capacity() * sizeof(Flat), 4 * skewed.size());
}

// Answers every request with one 2xx body, handed over in pieces of a size.
class PiecesTransport final : public RoundTripper {
 public:
  PiecesTransport(std::string body, std::size_t piece, bool announced)
      : body_(std::move(body)), piece_(piece), announced_(announced) {}
  Reply Send(const HTTPRequest& /*request*/, ResponseHandler& handler) override {
    Response response;
    response.StatusCode = 200;
    // With announced, the body length is sent ahead; without it, the client sees only the pieces.
    if (announced_) response.Header.Set("Content-Length", std::to_string(body_.size()));
    handler.OnResponse(response);
    // Stops once the handler is satisfied or refuses a piece, so bytes after the first value may
    // never be handed over.
    for (std::string_view rest = body_; !rest.empty() && !handler.Satisfied();) {
      const std::size_t n = std::min(piece_, rest.size());
      if (!handler.OnBody(rest.substr(0, n))) break;
      rest.remove_prefix(n);
    }
    return Reply{response, {}};
  }

 private:
  std::string body_;
  std::size_t piece_;
  bool announced_;
};

// A list read element by element as its body arrives, letting go of the text
// read, ends as the body read whole through the document does: the same
// records, the same error text, line and column included.
TEST(ClientDo, ListsDecodedWhileTheyArriveEndAsWhole) {
  std::vector<FlatCase> cases = FlatLists();
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += "\n  {\"name\": \"n" + std::to_string(i) + "\", \"on\": true},";
  // Endings after 300 good records: a clean close, junk inside a record, a wrong kind, a key by
  // letter case, a lone surrogate, a trailing comma, no close, junk after whitespace, a bad third
  // element, and a bare close.
  for (const std::string& last : {R"({"name":"end"}])", R"({"name":"end" x}])", R"({"name":7}])",
                                  R"({"NAME":"b"}])", R"({"x":"\uDC00"}])", R"({"name":"end"},])",
                                  R"({"name":"end"})", "{}, {}\n x]", "{},{},{\"name\":7}]", "]"}) {
    // The fast flag is not used by this test; only the text matters.
    cases.push_back({many + "\n  " + last, false});
  }
  for (const char* text :
       {"[{\"name\":\"a\"},,{\"name\":\"b\"}]", "[{},{},{}x]", "[{}, {}, {\"name\":\"a\"}, {}, {} ,]",
        "[{\"name\":\"a\"}x{\"name\":\"b\"}]", "[{\"name\":\"a\"}:{}]", "x[{}]",
        "[{\"name\":\"a\"} {\"name\":\"b\"}]", "[{\"name\":\"a\"}, 5, {\"name\":\"b\"}]",
        "[{\"name\":\"a\"}, [1], {\"name\":\"b\"}]", "[{\"name\":\"a\"},{\"NAME\":\"b\"},{\"name\":\"c\"}]",
        "\n\n  [{\"name\":\"a\"},\n{\"x\":\"\\uDC00\"}]",
        "[{\"name\":\"a\"}\r\n,\t{\"name\":\"b\"} ] trailing", "[{\"name\":\"a\"}] [{}]",
        "{\"list\":[{\"name\":\"a\"},{\"name\":\"b\"}]}", "[{\"name\":\"a\",\"on\":true}"}) {
    cases.push_back({text, false});
  }
  for (const FlatCase& c : cases) {
    // Piece sizes from one byte to the whole body, each with and without Content-Length, so every
    // split point is met.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000000}}) {
      for (const bool announced : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << c.text << " in pieces of " << piece << (announced ? ", announced" : ""));
        Client client;
        client.HTTPClient = std::make_shared<PiecesTransport>(c.text, piece, announced);
        std::vector<Flat> streamed = {{"old", "old", true}};
        Into<std::vector<Flat>> streamedTarget(streamed);
        std::vector<Flat> whole = streamed;
        DocumentOnly<std::vector<Flat>> wholeTarget(whole);
        const Reply streamedReply = client.Do(GetRequest("http://127.0.0.1:1/x"), &streamedTarget, nullptr);
        // Both requests go through the same transport, which replays the whole body each time, so
        // the two targets see identical bytes.
        const Reply wholeReply = client.Do(GetRequest("http://127.0.0.1:1/x"), &wholeTarget, nullptr);
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(streamedReply.error.Message(), wholeReply.error.Message());
        // The kind of error must match too, not just its message with line and column.
        EXPECT_EQ(streamedReply.error.TypeName(), wholeReply.error.TypeName());
      }
    }
  }
}

TEST(ValidUTF8WithoutNul, FollowsTheWellFormedTable) {
  using namespace std::string_literals;
  // The longer texts put their multi-byte or bad sequence after sixteen ASCII bytes, so that
  // boundary is covered; NUL is valid UTF-8 but is rejected here, both in the middle and as the
  // 33rd byte.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain ASCII text that is longer than sixteen bytes", true},
      {"\x7F", true},
      {"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},
      {"0123456789abcdef\xC3\xA9 after sixteen bytes of ASCII", true},
      {"\x80", false},
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xC3", false},  // cut short
      {"0123456789abcdef\xE6\x97", false},
      {"\xE6\x97\x41", false},
      {"a\0b"s, false},
      {"0123456789abcdef0123456789abcdef\0"s, false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ValidUTF8WithoutNul(text), valid);
  }
}

}  // namespace
}  // namespace sdk::rest
