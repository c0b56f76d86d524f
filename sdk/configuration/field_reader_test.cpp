/*
 * Checks that FieldReader treats missing and null members alike. A member of the wrong kind must
 * be skipped while later members are still read. Oddness inside nested objects and list elements
 * must reach the outer reader.
 */
#include "sdk/configuration/field_reader.h"

#include <gtest/gtest.h>

#include <optional>

namespace sdk::configuration {
namespace {

using nlohmann::json;

// null reads as absent: the field keeps its value and nothing is odd. A
// member of another kind is skipped and noted, and the members after it are
// still read.
TEST(FieldReaderTest, NullIsAbsentAndAnOddMemberIsSkippedAlone) {
  struct Case {
    const char* name;
    std::optional<json> member;  // under "m"; the object also holds "after": "read"
    bool ok;
  };
  const Case cases[] = {
      {"absent", std::nullopt, true},
      {"null", json(nullptr), true},
      {"wrong kind", json::array({1}), false},
  };
  // Each case runs every scalar reader on the same object with a fresh FieldReader, so one kind's
  // failure cannot carry into the next.
  for (const Case& c : cases) {
    json object = json::object();
    if (c.member) object["m"] = *c.member;
    object["after"] = "read";
    std::string text = "kept";
    bool flag = true;
    std::int64_t number = 7;
    std::uint64_t unsignedNumber = 8;
    Timestamp time = *Timestamp::ParseRFC3339("2024-01-02T03:04:05Z");
    std::optional<std::vector<PluginRepo>> repos = std::vector<PluginRepo>{{"r", "u"}};
    std::string after;
    for (int kind = 0; kind < 6; ++kind) {
      FieldReader r(object);
      switch (kind) {
        case 0: r.String("m", text); break;
        case 1: r.Bool("m", flag); break;
        case 2: r.Int("m", number); break;
        case 3: r.Uint("m", unsignedNumber); break;
        case 4: r.Time("m", time); break;
        default: r.UnixSeconds("m", time); break;
      }
      r.String("after", after);
      EXPECT_EQ(r.ok(), c.ok) << c.name << " " << kind;
      EXPECT_EQ(after, "read") << c.name << " " << kind;
      after.clear();
    }
    // An array under m is odd for Object too, because the nested reader fails at construction;
    // absent and null members never call the fill.
    FieldReader nested(object);
    std::string inside = "kept";
    nested.Object("m", [&](FieldReader& o) { o.String("x", inside); }).String("after", after);
    EXPECT_EQ(nested.ok(), c.ok) << c.name;
    EXPECT_EQ(after, "read") << c.name;
    EXPECT_EQ(text, "kept") << c.name;
    EXPECT_TRUE(flag) << c.name;
    EXPECT_EQ(number, 7) << c.name;
    EXPECT_EQ(unsignedNumber, 8u) << c.name;
    // 1704164645 is the Unix-seconds form of the parsed 2024-01-02T03:04:05Z; Time and UnixSeconds
    // both write into time, so this shows neither touched it.
    EXPECT_EQ(time.UnixSeconds(), 1704164645) << c.name;
    EXPECT_EQ(inside, "kept") << c.name;
  }
}

TEST(FieldReaderTest, OddMembersInsideObjectsAndLists) {
  const json object = json::parse(R"({"o": {"a": 5, "b": "read"}, "l": [{"Name": "n", "URL": 5}], "n": null,
                                      "after": "read"})");
  FieldReader r(object);
  std::string a = "kept", b, after;
  std::optional<std::vector<PluginRepo>> odd = std::vector<PluginRepo>{{"r", "u"}};
  std::optional<std::vector<PluginRepo>> none = std::vector<PluginRepo>{{"r", "u"}};
  // a under o is a number, so it is skipped while b is still read; the element under l has a URL
  // of 5, which fails the whole list.
  r.Object("o", [&](FieldReader& o) { o.String("a", a).String("b", b); })
      .PluginRepos("l", odd)
      .PluginRepos("n", none)
      .String("after", after);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(a, "kept");
  EXPECT_EQ(b, "read");
  ASSERT_TRUE(odd.has_value());  // one odd element: the whole list is skipped
  EXPECT_EQ(odd->at(0).Name, "r");
  EXPECT_FALSE(none.has_value());  // null empties a list
  EXPECT_EQ(after, "read");
}

}  // namespace
}  // namespace sdk::configuration
