#include "sdk/configuration/records.h"

#include <gtest/gtest.h>

#include <optional>

#include "sdk/configuration/timestamp.h"

namespace sdk::configuration {
namespace {

using nlohmann::json;

// In a host file null reads as absent: the field keeps its value and nothing
// is odd. A member of another kind is skipped and noted, and the members
// after it are still read.
TEST(HostFileMembers, NullIsAbsentAndAnOddMemberIsSkippedAlone) {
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
  for (const Case& c : cases) {
    json object = json::object();
    if (c.member) object["m"] = *c.member;
    object["after"] = "read";
    std::string text = "kept";
    bool flag = true;
    std::int64_t number = 7;
    std::uint64_t unsignedNumber = 8;
    Timestamp time = *Timestamp::ParseRFC3339("2024-01-02T03:04:05Z");
    std::chrono::nanoseconds interval{9};
    Account account{"g", "kept", "o"};
    std::string after;
    for (int kind = 0; kind < 7; ++kind) {
      sdk::json::JSONObject r(object, "Record", sdk::json::Match::kExact);
      switch (kind) {
        case 0: r.Field("m", text); break;
        case 1: r.Field("m", flag); break;
        case 2: r.Field("m", number); break;
        case 3: r.Field("m", unsignedNumber); break;
        case 4: r.Field("m", time); break;
        case 5: r.Field("m", interval); break;
        default: r.Field("m", account); break;
      }
      r.Field("after", after);
      EXPECT_EQ(!r.Done(), c.ok) << c.name << " " << kind;
      EXPECT_EQ(after, "read") << c.name << " " << kind;
      after.clear();
    }
    EXPECT_EQ(text, "kept") << c.name;
    EXPECT_TRUE(flag) << c.name;
    EXPECT_EQ(number, 7) << c.name;
    EXPECT_EQ(unsignedNumber, 8u) << c.name;
    EXPECT_EQ(time.UnixSeconds(), 1704164645) << c.name;
    EXPECT_EQ(interval.count(), 9) << c.name;
    EXPECT_EQ(account.Name, "kept") << c.name;
  }
}

TEST(HostFileMembers, OddMembersInsideObjectsAndLists) {
  const json object = json::parse(R"({"o": {"GUID": 5, "Name": "read", "owner": "other case"},
                                      "l": [{"Name": "n", "URL": 5}], "n": null, "after": "read"})");
  Account account{"kept", "", "kept"};
  std::string after;
  std::optional<std::vector<PluginRepo>> odd = std::vector<PluginRepo>{{"r", "u"}};
  std::optional<std::vector<PluginRepo>> none = std::vector<PluginRepo>{{"r", "u"}};
  const Error err = sdk::json::JSONObject(object, "Record", sdk::json::Match::kExact)
                        .Field("o", account)
                        .Field("l", odd)
                        .Field("n", none)
                        .Field("after", after)
                        .Done();
  EXPECT_TRUE(err);
  EXPECT_EQ(account, (Account{"kept", "read", "kept"}));  // keys match exactly
  ASSERT_TRUE(odd.has_value());  // one odd element: the whole list is skipped
  EXPECT_EQ(odd->at(0).Name, "r");
  EXPECT_FALSE(none.has_value());  // null empties a list
  EXPECT_EQ(after, "read");
}

}  // namespace
}  // namespace sdk::configuration
