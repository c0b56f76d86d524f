// The JSON form of list and show: exact members and order, never the agent
// key, and valid JSON with no raw control character whatever the service sent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "plugin/commands/output.h"

namespace plugin::commands {
namespace {

// Sets every field except DiscoveredAgent, so the expected document also checks that flag's
// default of false. The agent key is set only to prove it never appears.
wire::ObsConfig Full() {
  wire::ObsConfig config;
  config.Namespace = "nv-observe";
  config.InstanceName = "log-a";
  config.InstanceID = "id-a";
  config.Crn = "crn:a";
  config.AgentKey = "AGENT-KEY-SECRET";
  config.DaemonsetName = "ds-a";
  config.AgentNamespace = "ns-a";
  config.PrivateEndpoint = true;
  return config;
}

// The exact expected text: two-space indent, members in the order Object writes them, and no
// trailing newline.
const char kFull[] = R"({
  "instanceName": "log-a",
  "instanceId": "id-a",
  "crn": "crn:a",
  "agentNamespace": "ns-a",
  "privateEndpoint": true,
  "discoveredAgent": false,
  "namespace": "nv-observe",
  "daemonsetName": "ds-a"
})";

TEST(ConfigJSON, MembersInOrderUnderWireNamesWithoutTheKey) {
  wire::ObsConfig config = Full();
  EXPECT_EQ(ConfigJSON(&config), kFull);
  EXPECT_EQ(ConfigJSON(nullptr), "null");
  // An empty list still yields a document, the empty array.
  EXPECT_EQ(ConfigsJSON({}), "[]");
  wire::ObsConfig empty;
  // The second element is a default record, so every string member is empty and both flags are
  // false. Both elements are compared after parsing, so layout does not matter for them.
  std::string two = ConfigsJSON({config, empty});
  nlohmann::json parsed = nlohmann::json::parse(two);
  ASSERT_EQ(parsed.size(), 2U);
  EXPECT_EQ(parsed[0], nlohmann::json::parse(kFull));
  EXPECT_EQ(parsed[1], nlohmann::json::parse(R"({"instanceName":"","instanceId":"","crn":"","agentNamespace":"",)"
                                             R"("privateEndpoint":false,"discoveredAgent":false,"namespace":"",)"
                                             R"("daemonsetName":""})"));
  // Looks for both the key's value and its camel-case member name anywhere in the output.
  EXPECT_EQ(two.find("AGENT-KEY"), std::string::npos);
  EXPECT_EQ(two.find("agentKey"), std::string::npos);
}

TEST(ConfigJSON, HostileTextsBecomeValidJSONWithoutRawControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;  // inside the quotes
    std::string decoded;  // what a JSON reader gets back
  };
  // Each case gives the raw text, its escaped form between the quotes, and what a reader decodes.
  // Invalid bytes become U+FFFD both ways, and 0xC2 0xA0 stays raw because it lies past the C1
  // range.
  const Case cases[] = {
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c", "a\"b\\c"},
      {"C0 controls", std::string("x\x1b[2J\x07\r\n\t\0y", 11), "x\\u001b[2J\\u0007\\r\\n\\t\\u0000y",
       std::string("x\x1b[2J\x07\r\n\t\0y", 11)},
      {"DEL and C1 controls", "a\x7f" "b\xc2\x9b" "1m\xc2\x80", "a\\u007fb\\u009b1m\\u0080", "a\x7f" "b\xc2\x9b" "1m\xc2\x80"},
      {"invalid UTF-8", "a\xff\xfe" "b\xc3", "a\xef\xbf\xbd\xef\xbf\xbd" "b\xef\xbf\xbd", "a\xef\xbf\xbd\xef\xbf\xbd" "b\xef\xbf\xbd"},
      {"printable non-ASCII stays readable", "\xc3\xa9\xe6\x97\xa5 \xc2\xa0", "\xc3\xa9\xe6\x97\xa5 \xc2\xa0",
       "\xc3\xa9\xe6\x97\xa5 \xc2\xa0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::ObsConfig config;
    config.InstanceName = c.text;
    std::string text = ConfigJSON(&config);
    // Matching the member with its exact spacing checks the escaped spelling, not only that the
    // text parses.
    EXPECT_NE(text.find("\"instanceName\": \"" + c.written + "\""), std::string::npos) << text;
    nlohmann::json parsed = nlohmann::json::parse(text);  // throws on invalid JSON or UTF-8
    EXPECT_EQ(parsed["instanceName"], c.decoded);
    // A raw newline is allowed because the indented layout puts one between members. Any other
    // byte below 0x20, DEL, or 0xC2 followed by 0x80 to 0x9F fails.
    for (std::size_t i = 0; i < text.size(); ++i) {
      auto byte = static_cast<unsigned char>(text[i]);
      EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f) << "raw control at " << i;
      EXPECT_FALSE(byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0)
          << "raw C1 control at " << i;
    }
  }
}

}  // namespace
}  // namespace plugin::commands
