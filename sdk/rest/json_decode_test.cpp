#include "sdk/rest/json_decode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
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

struct Entry {
  std::string name;
  bool on = false;
};
Error FromJSON(const nlohmann::json& value, Entry& out) {
  return JSONObject(value, "Entry").Field("name", out.name).Field("on", out.on).Done();
}
bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.on == b.on; }

// A list decoded from text element by element ends as the whole parsed
// document decodes: the same entries, the same first error.
TEST(DecodeJSONText, ListsDecodeAsTheWholeDocument) {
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
    Into streamedTarget(streamed);
    const Error streamedError = DecodeJSONText(text, streamedTarget);

    std::vector<Entry> whole = {{"old", true}};
    const Error wholeError = sdk::rest::FromJSON(nlohmann::json::parse(text), whole);
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(streamedError.Message(), wholeError.Message());
  }
}

TEST(DecodeJSONText, SyntaxErrorsLeaveTheTargetAsItWas) {
  for (const char* text : {R"([{"name":"a"},{"name":"b"},)", R"([{"name":"a"}] x)", "", R"({"name":"a")"}) {
    SCOPED_TRACE(text);
    std::vector<Entry> list = {{"old", true}};
    Into listTarget(list);
    EXPECT_THAT(DecodeJSONText(text, listTarget).Message(), StartsWith("[json.exception.parse_error."));
    EXPECT_EQ(list, (std::vector<Entry>{{"old", true}}));

    Entry entry{"old", true};
    Into entryTarget(entry);
    EXPECT_THAT(DecodeJSONText(text, entryTarget).Message(), StartsWith("[json.exception.parse_error."));
    EXPECT_EQ(entry, (Entry{"old", true}));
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
  const std::string tooDeep = "response body nests deeper than 10000 levels";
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
    Into listTarget(list);
    struct Whole final : JSONTarget {
      Error DecodeJSON(const nlohmann::json&) override { return {}; }
    } whole;
    const Error listError = DecodeJSONText(c.text, listTarget);
    const Error wholeError = DecodeJSONText(c.text, whole);
    if (c.error.empty()) {
      EXPECT_FALSE(listError) << listError.Message();
      EXPECT_EQ(list.size(), 1u);
      EXPECT_FALSE(wholeError) << wholeError.Message();
    } else {
      EXPECT_EQ(listError.Message(), c.error);
      EXPECT_EQ(wholeError.Message(), c.error);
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
void PrintTo(const Flat& f, std::ostream* out) {
  *out << '{' << f.name << ", " << f.kind << ", " << f.on << '}';
}

}  // namespace

template <>
struct FlatFields<Flat> {
  static constexpr std::string_view kName = "Flat";
  static constexpr std::array<FlatField<Flat>, 3> kFields = {{
      {"name", &Flat::name},
      {"kind", &Flat::kind},
      {"on", nullptr, &Flat::on},
  }};
};

namespace {

Error FromJSON(const nlohmann::json& value, Flat& out) { return FromFlatJSON(value, out); }

// Decodes through the document only: what the fast reader must match.
template <class T>
class DocumentOnly final : public JSONTarget {
 public:
  explicit DocumentOnly(T& record) : into_(record) {}
  Error DecodeJSON(const nlohmann::json& value) override { return into_.DecodeJSON(value); }

 private:
  Into<T> into_;
};

std::string Deep(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Lists of Flat records, ordinary and unusual: the ordinary ones the fast
// reader takes, the unusual ones it leaves to the document.
std::vector<std::string> FlatLists() {
  using namespace std::string_literals;
  return {
      R"([])",
      R"( [ {"name":"a","kind":"k","on":true} , {"on":false,"name":"b"} ] )",
      R"([{"name":"a","x":{"y":[1,-2.5e3,true,null,"s",{"name":"inner"}]},"z":12345678901234567890123}])",
      R"([{"name":null,"on":null,"kind":"k"},{}])",
      R"([{"name":"\"\\\/\b\f\n\r\t\u0041\u00e9\u0000"}])",
      "[{\"name\":\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\",\"x\":\"\\\\uDC00\"}]",
      "[{\"x\":" + Deep(60) + ",\"name\":\"n\"}]",
      // Left to the document: the kind of a field, of an element or of the list.
      R"([{"name":1},{"name":"b","on":"yes"},{"on":true}])",
      R"([{"on":"yes"}])",
      R"([{"name":{"a":1}}])",
      R"([{"name":["a"]}])",
      R"([{"name":"a"},null])",
      R"([1,"x",[2],{"name":"d"}])",
      R"(null)",
      R"({"name":"an object"})",
      // Keys the document matches by letter case, or repeats.
      R"([{"NAME":"b"}])",
      R"([{"Name":"b","name":"a"}])",
      R"([{"name":"a","name":"b"}])",
      R"([{"on":true,"on":null}])",
      // Strings the document refuses.
      R"([{"x":"\uDC00"}])",
      R"([{"x":"\udfff","name":"a"}])",
      R"([{"x":"\uD83D\uDE00"}])",
      R"([{"x":"\uD83D"}])",
      "[{\"x\":\"\xC0\xAF\"}]",
      "[{\"x\":\"\xED\xA0\x80\"}]",
      "[{\"x\":\"\xF4\x90\x80\x80\"}]",
      "[{\"x\":\"\xE6\x97\"}]",
      "[{\"x\":\"\x01\"}]",
      "[{\"x\":\"a\0b\"}]"s,
      "[{\"x\":1}]\0"s,
      // Numbers the document refuses or reads differently near the limit.
      R"([{"x":1e400}])",
      R"([{"x":-1.7976931348623159e308}])",
      "[{\"x\":1" + std::string(400, '0') + "}]",
      // Syntax, a byte order mark, nesting.
      "\xEF\xBB\xBF[]",
      R"([{"name":"a"},)",
      R"([{"name":"a"}] x)",
      "",
      " ",
      R"([{"name":"a",}])",
      R"([{"name":'a'}])",
      "[{\"x\":" + Deep(70) + "}]",
      "[{\"x\":" + std::string(100000, '[') + "}]",
  };
}

// The fast reader takes an ordinary element and fills it as the document
// does; an unusual one it declines, keeping nothing of it.
TEST(FlatListBuilder, ReadsElementsAsTheDocumentOrDeclines) {
  struct Case {
    std::string text;
    bool fast;  // the fast reader takes it
  };
  const std::vector<Case> cases = {
      {R"({"name":"a","on":true})", true},
      {R"({"name":null,"x":[{"on":1}],"on":false,"z":-2.5e3})", true},
      {R"({})", true},
      {R"({"name":"\u00e9\n\"","kind":"k"})", true},
      {R"({"name":5})", false},
      {R"({"on":"yes"})", false},
      {R"({"ON":true})", false},
      {R"({"name":"a","name":"b"})", false},
      {R"({"name":{"a":1}})", false},
      {R"({"x":"\uDC00"})", false},
      {"{\"x\":\"\xC0\xAF\"}", false},
      {R"({"x":1e400})", false},
      {R"([{"name":"a"}])", false},
      {R"("name")", false},
      {R"(null)", false},
      {R"({"name":"a"} {})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Flat> list;
    FlatListBuilder<std::vector<Flat>> builder(list);
    EXPECT_EQ(builder.Element(c.text), c.fast);
    ASSERT_FALSE(builder.Finish(std::nullopt));
    if (!c.fast) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    Flat document;
    ASSERT_FALSE(FromJSON(nlohmann::json::parse(c.text), document));
    EXPECT_EQ(list[0], document);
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

// A list read element by element as its body arrives, letting go of the text
// read, ends as the body read whole through the document does: the same
// records, and failing exactly when the whole fails.
TEST(ClientDo, ListsDecodedWhileTheyArriveEndAsWhole) {
  std::vector<std::string> cases = FlatLists();
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += "\n  {\"name\": \"n" + std::to_string(i) + "\", \"on\": true},";
  for (const char* last : {R"({"name":"end"}])", R"({"name":"end" x}])", R"({"name":7}])",
                                  R"({"NAME":"b"}])", R"({"x":"\uDC00"}])", R"({"name":"end"},])",
                                  R"({"name":"end"})", "{}, {}\n x]", "{},{},{\"name\":7}]", "]"}) {
    cases.push_back(many + "\n  " + last);
  }
  for (const char* text :
       {"[{\"name\":\"a\"},,{\"name\":\"b\"}]", "[{},{},{}x]", "[{}, {}, {\"name\":\"a\"}, {}, {} ,]",
        "[{\"name\":\"a\"}x{\"name\":\"b\"}]", "[{\"name\":\"a\"}:{}]", "x[{}]",
        "[{\"name\":\"a\"} {\"name\":\"b\"}]", "[{\"name\":\"a\"}, 5, {\"name\":\"b\"}]",
        "[{\"name\":\"a\"}, [1], {\"name\":\"b\"}]", "[{\"name\":\"a\"},{\"NAME\":\"b\"},{\"name\":\"c\"}]",
        "\n\n  [{\"name\":\"a\"},\n{\"x\":\"\\uDC00\"}]",
        "[{\"name\":\"a\"}\r\n,\t{\"name\":\"b\"} ] trailing", "[{\"name\":\"a\"}] [{}]",
        "{\"list\":[{\"name\":\"a\"},{\"name\":\"b\"}]}", "[{\"name\":\"a\",\"on\":true}"}) {
    cases.push_back(text);
  }
  for (const std::string& text : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000000}}) {
      for (const bool announced : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << text << " in pieces of " << piece << (announced ? ", announced" : ""));
        Client client;
        client.HTTPClient = std::make_shared<PiecesTransport>(text, piece, announced);
        std::vector<Flat> streamed = {{"old", "old", true}};
        Into<std::vector<Flat>> streamedTarget(streamed);
        std::vector<Flat> whole = streamed;
        DocumentOnly<std::vector<Flat>> wholeTarget(whole);
        const Reply streamedReply = client.Do(GetRequest("http://127.0.0.1:1/x"), &streamedTarget, nullptr);
        const Reply wholeReply = client.Do(GetRequest("http://127.0.0.1:1/x"), &wholeTarget, nullptr);
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(static_cast<bool>(streamedReply.error), static_cast<bool>(wholeReply.error))
            << streamedReply.error.Message() << " / " << wholeReply.error.Message();
        EXPECT_EQ(streamedReply.error.TypeName(), wholeReply.error.TypeName());
      }
    }
  }
}

TEST(ValidUTF8WithoutNul, FollowsTheWellFormedTable) {
  using namespace std::string_literals;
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
