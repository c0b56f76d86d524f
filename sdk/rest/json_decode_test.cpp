#include "sdk/rest/json_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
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

using namespace sdk::json;

using ::testing::StartsWith;

struct Entry {
  std::string name;
  bool on = false;
};
// A record that takes much memory however few bytes of the reply made it.
struct Bulky {
  std::array<char, 64 * 1024> bytes{};
};
Error FromJSON(const nlohmann::json& value, Bulky&) { return JSONObject(value, "Bulky").Done(); }

Error FromJSON(const nlohmann::json& value, Entry& out) {
  return JSONObject(value, "Entry").Field("name", out.name).Field("on", out.on).Done();
}
bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.on == b.on; }
void PrintTo(const Entry& e, std::ostream* out) { *out << '{' << e.name << ", " << e.on << '}'; }

// How a key finds its field, what a repeated key or a null does, and what a
// value of the wrong kind leaves filled.
TEST(DecodeJSONText, FieldRules) {
  struct Case {
    const char* text;
    Entry want;       // decoded into {"old", true}
    const char* error;  // empty: none
  };
  const Case cases[] = {
      {R"({"name":"a","on":false,"extra":[1,{"x":2}]})", {"a", false}, ""},
      {R"({"NAME":"b"})", {"b", true}, ""},                       // another letter case
      {R"({"Name":"b","name":"a"})", {"a", true}, ""},             // the exact key wins wherever it stands
      {R"({"name":"a","Name":"b"})", {"a", true}, ""},
      {R"({"name":"a","name":"b"})", {"b", true}, ""},             // the last of a repeated key
      {R"({"on":false,"on":null})", {"old", true}, ""},            // null leaves the field alone
      {R"({"name":null})", {"old", true}, ""},
      {R"({"name":1,"on":false})", {"old", false}, "json: cannot unmarshal number 1 into value of type string (field Entry.name)"},
      {R"({"name":"a","on":"yes"})", {"a", true}, "json: cannot unmarshal string into value of type bool (field Entry.on)"},
      // Of two values of the wrong kind, the first is told.
      {R"({"name":1,"on":"yes"})", {"old", true}, "json: cannot unmarshal number 1 into value of type string (field Entry.name)"},
      {R"({"name":1,"name":"a"})", {"a", true}, ""},               // only the value kept counts
      {R"(["name"])", {"old", true}, "json: cannot unmarshal array into value of type Entry"},
      {R"(null)", {"old", true}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Entry entry{"old", true};
    EXPECT_EQ(DecodeJSONText(c.text, entry).Message(), c.error);
    EXPECT_EQ(entry, c.want);
  }
}

// A list decoded element by element as it is parsed ends as the whole
// parsed document decodes: the same entries, or the same first error (the
// decode ends there).
TEST(DecodeJSONText, ListsDecodeAsTheWholeDocument) {
  const std::vector<std::string> texts = {
      R"([])",
      R"([{"name":"a","on":true},{"NAME":"b"},null,{}])",
      R"(  [ {"name":"a","extra":[1,{"x":[]}]} , {"name":"b","on":false} ]  )",
      R"([{"name":"a"},{"name":1},{"name":"b","on":"yes"},{"on":true}])",
      R"([{"Name":"b","name":"a"},{"name":"a","name":"b"},{"on":true,"on":null}])",
      R"([1,"x",[2],{"name":"d"}])",
      R"([[{"name":"inner"}],{"name":"outer"}])",
      R"(null)",
      R"({"name":"an object"})",
      R"("text")",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<Entry> streamed = {{"old", true}};
    const Error streamedError = DecodeJSONText(text, streamed);

    std::vector<Entry> whole = {{"old", true}};
    const Error wholeError = sdk::json::FromJSON(nlohmann::json::parse(text), whole);
    EXPECT_EQ(streamedError.Message(), wholeError.Message());
    if (!wholeError) EXPECT_EQ(streamed, whole);
  }
}

// Whatever the shape of a reply, what it decodes into stays bounded: a list
// ends at its first element that is not a record, its records take at most
// twice the body plus kListRecordsExtraBytes, and no record is read from
// more than kMaxRecordValues values.
TEST(DecodeJSONText, WhatAReplyDecodesIntoIsBounded) {
  auto List = [](std::size_t count, const std::string& element) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + element;
    return text + "]";
  };
  auto Members = [](std::size_t count) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
  };
  // "{}" and a comma: three bytes a record, of a record that takes 64 KiB.
  std::size_t most = 0;
  while (most < MaxListRecords(3 * (most + 1) + 1, sizeof(Bulky))) ++most;
  const std::string tooMany = "response body holds more than " + std::to_string(most) + " records";
  const std::string tooWide = "the JSON text holds more than 20000 values in one record";
  struct Case {
    const char* name;
    std::string text;
    std::string error;
    std::size_t decoded;  // entries the list holds afterwards: none after a parse stopped
  };
  const Case cases[] = {
      {"elements that are not records", "[{\"name\":\"a\"}," + List(1000, "1").substr(1),
       "json: cannot unmarshal number into value of type Entry", 2},
      {"the most values in a record", "[" + Members(kMaxRecordValues - 1) + "," + Members(kMaxRecordValues - 1) + "]",
       "", 2},
      {"one value more", "[{}," + Members(kMaxRecordValues) + "]", tooWide, 0},
      {"values nested in a record", "[{\"a\":" + List(kMaxRecordValues, "0") + "}]", tooWide, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> list;
    EXPECT_EQ(DecodeJSONText(c.text, list).Message(), c.error);
    EXPECT_EQ(list.size(), c.decoded);
  }
  for (const std::size_t count : {most, most + 1}) {
    std::deque<Bulky> list;
    EXPECT_EQ(DecodeJSONText(List(count, "{}"), list).Message(), count == most ? "" : tooMany);
    EXPECT_EQ(list.size(), most);
  }
  // A single record counts every value of the document.
  Entry entry;
  EXPECT_EQ(DecodeJSONText(Members(kMaxRecordValues - 1), entry).Message(), "");
  EXPECT_EQ(DecodeJSONText(Members(kMaxRecordValues), entry).Message(), tooWide);
}

TEST(DecodeJSONText, SyntaxErrorsLeaveTheTargetAsItWas) {
  using namespace std::string_literals;
  const std::string texts[] = {
      R"([{"name":"a"},{"name":"b"},)",
      R"([{"name":"a"}] x)",
      "",
      R"({"name":"a")",
      R"([{"name":"a",}])",
      R"([{"name":"a"},{"name":'b'}])",
      // Control characters are no JSON text, raw or as a NUL byte.
      "[{\"name\":\"a\\u0000\"},{\"name\":\"a\0b\"}]"s,
      "[{\"name\":\"\x01\"}]",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<Entry> list = {{"old", true}};
    EXPECT_THAT(DecodeJSONText(text, list).Message(), StartsWith("[json.exception.parse_error."));
    EXPECT_EQ(list, (std::vector<Entry>{{"old", true}}));

    Entry entry{"old", true};
    EXPECT_THAT(DecodeJSONText(text, entry).Message(), StartsWith("[json.exception.parse_error."));
    EXPECT_EQ(entry, (Entry{"old", true}));
  }
}

// Text that is not UTF-8, or an escape of half a surrogate pair, is no
// reason to lose a reply: each becomes U+FFFD and the rest decodes.
TEST(DecodeJSONText, TextThatIsNotUTF8BecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"\xC0\xAF", fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"x\xE6\x97", "x" + fffd + fffd},
      {R"(\uDC00)", fffd},
      {R"(\ud83d\ude00\ud83d)", "\xF0\x9F\x98\x80" + fffd},
  };
  for (const auto& [name, decoded] : cases) {
    SCOPED_TRACE(name);
    std::vector<Entry> list;
    EXPECT_FALSE(DecodeJSONText("[{\"name\":\"a\"},{\"name\":\"" + name + "\"}]", list));
    EXPECT_EQ(list, (std::vector<Entry>{{"a", false}, {decoded, false}}));
    ReplyBody body;
    body.Append("{\"name\":\"" + name);
    body.Append("\"}");
    Entry entry;
    EXPECT_FALSE(DecodeJSONText(body, entry));
    EXPECT_EQ(entry.name, decoded);
  }
}

std::string Nested(int levels, const std::string& inner) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
  text += inner;
  for (int i = levels - 1; i >= 0; --i) text += i % 2 == 0 ? "]" : "}";
  return text;
}

TEST(DecodeJSONText, NestingIsCapped) {
  const std::string tooDeep = "the JSON text nests deeper than 512 levels";
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty: decodes
  };
  const std::vector<Case> cases = {
      {"at the cap", Nested(kMaxNesting, "1"), ""},
      {"one level past it", Nested(kMaxNesting + 1, "1"), tooDeep},
      {"far past it, never closed", std::string(1 << 20, '['), tooDeep},
      {"past it inside an element", "[{\"name\":\"a\"}," + Nested(kMaxNesting, "2") + "]", tooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Entry> list;
    const Error listError = DecodeJSONText(c.text, list);
    const Result<nlohmann::json> whole = ParseJSON(c.text);
    if (c.error.empty()) {
      EXPECT_FALSE(listError) << listError.Message();
      EXPECT_EQ(list.size(), 1u);
      EXPECT_TRUE(whole.ok()) << whole.error().Message();
    } else {
      EXPECT_EQ(listError.Message(), c.error);
      EXPECT_EQ(whole.error().Message(), c.error);
      EXPECT_TRUE(list.empty());
    }
  }
}

// A body held in pieces parses as its whole text does, whatever the sizes
// of the pieces it arrived in, across the pieces it is kept in.
TEST(ReplyBody, ParsesAsItsWholeText) {
  std::string text = "[";
  for (int i = 0; i < 3000; ++i) {
    if (i > 0) text += ',';
    text += R"({"name":"entry )" + std::to_string(i) + std::string(80, 'x') + R"(\"\u00e9","on":)" +
            (i % 2 == 0 ? "true" : "false") + "}";
  }
  text += "]";
  ASSERT_GT(text.size(), std::size_t{3} * 64 * 1024);
  std::vector<Entry> whole;
  ASSERT_FALSE(DecodeJSONText(text, whole));
  ASSERT_EQ(whole.size(), 3000u);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{70000}}) {
    SCOPED_TRACE(piece);
    for (const bool keep : {false, true}) {
      ReplyBody body;
      for (std::size_t at = 0; at < text.size(); at += piece) body.Append(std::string_view(text).substr(at, piece));
      EXPECT_EQ(body.size(), text.size());
      if (keep) body.KeepWhileParsing();
      std::vector<Entry> list;
      ASSERT_FALSE(DecodeJSONText(body, list));
      EXPECT_EQ(list, whole);
      // A kept body still holds its text, a released one nothing.
      EXPECT_EQ(body.TakeText(), keep ? text : "");
    }
  }
}

// Answers every request with one 2xx body, handed over in pieces of a size.
class PiecesTransport final : public RoundTripper {
 public:
  PiecesTransport(std::string body, std::size_t piece, bool announced)
      : body_(std::move(body)), piece_(piece), announced_(announced) {}
  Reply Send(const HTTPRequest& /*request*/, ResponseHandler& handler) override {
    Response response;
    response.StatusCode = 200;
    if (announced_) response.Header.Set("Content-Length", std::to_string(body_.size()));
    handler.OnResponse(response);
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

// The first value of a success body is found wherever the pieces of the body
// break, and what follows it is never examined.
TEST(ClientDo, FirstValueOfTheBodyWhateverItsPieces) {
  struct Case {
    std::string text;
    std::vector<Entry> want;  // into {{"old", true}}
    bool fails;
  };
  std::string many = "[";
  std::vector<Entry> manyEntries;
  for (int i = 0; i < 300; ++i) {
    many += "\n  {\"name\": \"n" + std::to_string(i) + "\", \"on\": true},";
    manyEntries.push_back({"n" + std::to_string(i), true});
  }
  many.back() = ']';
  const std::vector<Entry> old = {{"old", true}};
  const std::vector<Case> cases = {
      {many, manyEntries, false},
      {many + " and text after it", manyEntries, false},
      {R"( [{"name":"a\"]}\\"}] [{}])", {{"a\"]}\\", false}}, false},
      {R"([{"name":"a"}]])", {{"a", false}}, false},
      {"\n\n  [{\"name\":\"a\"},\n{\"on\":true}]\r\n", {{"a", false}, {"", true}}, false},
      {R"(null {})", {}, false},
      {R"("text" [])", old, true},
      {R"(12 [])", old, true},
      {R"({"list":[{"name":"a"}]})", old, true},
      {R"([{"name":"a","on":true})", old, true},
      {R"([{"name":"a"} {"name":"b"}])", old, true},
      {R"(x[{}])", old, true},
      {"   ", old, true},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000000}}) {
      for (const bool announced : {true, false}) {
        SCOPED_TRACE(::testing::Message() << c.text << " in pieces of " << piece << (announced ? ", announced" : ""));
        Client client;
        client.HTTPClient = std::make_shared<PiecesTransport>(c.text, piece, announced);
        std::vector<Entry> list = old;
        Into<std::vector<Entry>> target(list);
        const Reply reply = client.Do(GetRequest("http://127.0.0.1:1/x"), &target, nullptr);
        EXPECT_EQ(static_cast<bool>(reply.error), c.fails) << reply.error.Message();
        EXPECT_EQ(list, c.want);
      }
    }
  }
}

}  // namespace
}  // namespace sdk::rest
