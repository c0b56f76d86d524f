#include <gtest/gtest.h>

#include "wire/config.h"
#include "wire/errors.h"

namespace wire {
namespace {

template <class T>
std::string Encode(const T& record) {
  return nlohmann::ordered_json(record).dump();
}

TEST(WireRecords, EncodingLeavesOutEmptyFields) {
  const std::pair<std::string, std::string> cases[] = {
      {Encode(ConfigBody{}), "{}"},
      {Encode(ConfigBody{"c", "i", "k", true}),
       R"({"cluster":"c","instance":"i","ingestionKey":"k","privateEndpoint":true})"},
      {Encode(ConfigBody{"c", "", "", false}), R"({"cluster":"c"})"},
      {Encode(ModifyBody{"c", "i", "", false, "n"}), R"({"cluster":"c","instance":"i","newInstance":"n"})"},
      {Encode(ModifyBody{"c", "i", "k", true, "n"}),
       R"({"cluster":"c","instance":"i","ingestionKey":"k","privateEndpoint":true,"newInstance":"n"})"},
      {Encode(DeleteConfig{"", "i"}), R"({"instance":"i"})"},
      {Encode(MessageResponse{"", ""}), R"({"message":"","level":""})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(WireRecords, DecodingObsConfig) {
  auto json =
      nlohmann::json::parse(R"({"namespace":"nv-observe","instanceName":"in","instanceId":"id","crn":"crn:x",
      "agentKey":"ak","daemonsetName":"ds","agentNamespace":"an","privateEndpoint":true,"discoveredAgent":true,
      "unknown":{"a":1}})");
  ObsConfig config;
  ASSERT_FALSE(FromJSON(json, config));
  EXPECT_EQ(config.Namespace, "nv-observe");
  EXPECT_EQ(config.InstanceName, "in");
  EXPECT_EQ(config.InstanceID, "id");
  EXPECT_EQ(config.Crn, "crn:x");
  EXPECT_EQ(config.AgentKey, "ak");
  EXPECT_EQ(config.DaemonsetName, "ds");
  EXPECT_EQ(config.AgentNamespace, "an");
  EXPECT_TRUE(config.PrivateEndpoint);
  EXPECT_TRUE(config.DiscoveredAgent);
  // Encoding and decoding agree.
  ObsConfig again;
  ASSERT_FALSE(FromJSON(nlohmann::json::parse(Encode(config)), again));
  EXPECT_EQ(Encode(again), Encode(config));

  ObsConfig missing;
  ASSERT_FALSE(FromJSON(nlohmann::json::parse(R"({"instanceName":null})"), missing));
  EXPECT_EQ(missing.InstanceName, "");
  EXPECT_TRUE(FromJSON(nlohmann::json::parse("[]"), missing));
}

TEST(APIError, TextWithAndWithoutRecovery) {
  APIError err;
  ASSERT_FALSE(err.DecodeJSON(nlohmann::json::parse(
      R"({"incidentID":"inc-1","code":"E0001","description":"The cluster was not found.","type":"General",
          "recoveryCLI":"Run 'skyrun cs clusters'.","data":"d"})")));
  EXPECT_EQ(err.Message(),
            "The cluster was not found. (E0001)\n\nRun 'skyrun cs clusters'.\nIncident ID: inc-1");
  EXPECT_EQ(err.Data, "d");
  err.Response.RecoveryCLI.clear();
  EXPECT_EQ(err.Message(), "The cluster was not found. (E0001)\n\nIncident ID: inc-1");
  EXPECT_EQ(
      Encode(err.Response),
      R"({"incidentID":"inc-1","code":"E0001","description":"The cluster was not found.","type":"General"})");

  // A member of the wrong kind is an error, but the rest is kept.
  APIError partial;
  EXPECT_TRUE(partial.DecodeJSON(nlohmann::json::parse(R"({"incidentID":"inc-2","data":{"x":1}})")));
  EXPECT_EQ(partial.Response.ReqID, "inc-2");
}

// A list holds every configuration as it was added, across blocks and with
// one larger than a block; draining visits them in order and empties it.
TEST(ObsConfigList, HoldsAndDrainsEveryConfiguration) {
  std::vector<ObsConfig> added;
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    added.push_back(ObsConfig{"ns" + n, "instance-" + n, std::string(40, 'i') + n, "crn:" + n, "", "ds",
                              i % 3 == 0 ? "" : "an\xc3\xa9" + n, i % 2 == 0, i % 5 == 0});
  }
  added[700].Crn = std::string(200000, 'c');  // alone in a block of its own
  added[701].AgentKey = std::string("k\0y", 3);
  ObsConfigs list;
  for (const ObsConfig& config : added) list.push_back(config);
  ASSERT_EQ(list.size(), added.size());
  for (std::size_t i : {std::size_t{0}, std::size_t{699}, std::size_t{700}, std::size_t{701}, added.size() - 1}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Encode(list[i]), Encode(added[i]));
  }

  // A copy stands on its own.
  ObsConfigs copy;
  {
    const ObsConfigs source = list;
    copy = source;
  }
  EXPECT_EQ(Encode(copy[701]), Encode(added[701]));

  std::size_t visited = 0;
  list.Drain([&](const ObsConfigView& config) {
    ASSERT_LT(visited, added.size());
    EXPECT_EQ(Encode(config.Record()), Encode(added[visited])) << visited;
    ++visited;
  });
  EXPECT_EQ(visited, added.size());
  EXPECT_TRUE(list.empty());

  // What a reply decodes into, element by element or whole.
  ObsConfig old;
  old.Namespace = "old";
  ObsConfigs decoded = {old};
  EXPECT_TRUE(FromJSON(nlohmann::json::parse(R"({"not":"a list"})"), decoded));
  EXPECT_EQ(decoded.size(), 1u);
  EXPECT_TRUE(FromJSON(nlohmann::json::parse(R"([{"instanceName":"a"},{"crn":5},{"privateEndpoint":true}])"),
                       decoded));
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].InstanceName, "a");
  EXPECT_TRUE(decoded[2].PrivateEndpoint);
  EXPECT_EQ(Encode(decoded), R"([{"namespace":"","instanceName":"a","instanceId":"","crn":"","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":false,)"
                             R"("discoveredAgent":false},)"
                             R"({"namespace":"","instanceName":"","instanceId":"","crn":"","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":false,)"
                             R"("discoveredAgent":false},)"
                             R"({"namespace":"","instanceName":"","instanceId":"","crn":"","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":true,)"
                             R"("discoveredAgent":false}])");
}

}  // namespace
}  // namespace wire
