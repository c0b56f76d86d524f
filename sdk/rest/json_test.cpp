#include "sdk/rest/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace sdk::rest
