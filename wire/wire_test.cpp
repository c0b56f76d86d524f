/*
 * Tests how the wire records turn into JSON and back. Encoding goes through nlohmann ordered_json,
 * so expected text follows the order in which each record writes its fields. Decoding goes through
 * FromJSON or sdk::rest::DecodeJSONText, which give a false result on success and a true one on
 * error. The tests cover omitted empty fields, case-blind member matching, partial results after a
 * type mismatch, and the message an APIError builds.
 */
#include <gtest/gtest.h>

#include "wire/config.h"
#include "wire/errors.h"

namespace wire {
namespace {

// Converts a record to ordered_json and dumps it compactly with no spaces, so keys keep the order
// the record's conversion inserts them in.
template <class T>
std::string Encode(const T& record) {
  return nlohmann::ordered_json(record).dump();
}

// Empty strings and false flags are dropped from the body records. MessageResponse instead keeps
// its empty message and level.
TEST(WireRecords, EncodingLeavesOutEmptyFields) {
  const std::pair<std::string, std::string> cases[] = {
      {Encode(ConfigBody{}), "{}"},
      {Encode(ConfigBody{"c", "i", "k", true}),
       R"({"cluster":"c","instance":"i","ingestionKey":"k","privateEndpoint":true})"},
      {Encode(ConfigBody{"c", "", "", false}), R"({"cluster":"c"})"},
      {Encode(ModifyBody{"c", "i", "", false, "n"}), R"({"cluster":"c","instance":"i","newInstance":"n"})"},
      {Encode(ModifyBody{"c", "i", "k", true, "n"}),
       R"({"cluster":"c","instance":"i","ingestionKey":"k","privateEndpoint":true,"newInstance":"n"})"},
      {Encode(ClusterInstance{"", "i"}), R"({"instance":"i"})"},
      {Encode(MessageResponse{"", ""}), R"({"message":"","level":""})"},
  };
  // Each got/want pair is checked on its own, so a failure in one case does not hide the others.
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

// The "unknown" object member is ignored rather than failing the decode.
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
  // Round trip: re-decoding the encoded config must give the same encoding again.
  ASSERT_FALSE(FromJSON(nlohmann::json::parse(Encode(config)), again));
  EXPECT_EQ(Encode(again), Encode(config));

  ObsConfig missing;
  // A null member decodes without error and leaves the string empty. Input that is an array
  // instead of an object is an error.
  ASSERT_FALSE(FromJSON(nlohmann::json::parse(R"({"instanceName":null})"), missing));
  EXPECT_EQ(missing.InstanceName, "");
  EXPECT_TRUE(FromJSON(nlohmann::json::parse("[]"), missing));
}

// The message is the description with the code in parentheses, a blank line, the recovery line if
// present, then the incident ID.
TEST(APIError, TextWithAndWithoutRecovery) {
  APIError err;
  ASSERT_FALSE(sdk::rest::DecodeJSONText(
      R"({"incidentID":"inc-1","code":"E0001","description":"The cluster was not found.","type":"General",
          "recoveryCLI":"Run 'skyrun cs clusters'.","data":"d"})",
      err));
  EXPECT_EQ(err.Message(),
            "The cluster was not found. (E0001)\n\nRun 'skyrun cs clusters'.\nIncident ID: inc-1");
  EXPECT_EQ(err.Data, "d");
  // Clearing RecoveryCLI drops its line from the message, and its key from the encoding. The
  // top-level "data" text is held on APIError itself, not in Response.
  err.Response.RecoveryCLI.clear();
  EXPECT_EQ(err.Message(), "The cluster was not found. (E0001)\n\nIncident ID: inc-1");
  EXPECT_EQ(
      Encode(err.Response),
      R"({"incidentID":"inc-1","code":"E0001","description":"The cluster was not found.","type":"General"})");

  // A member of the wrong kind is an error, but the rest is kept.
  APIError partial;
  // The "incidentID" key fills Response.ReqID.
  EXPECT_TRUE(sdk::rest::DecodeJSONText(R"({"incidentID":"inc-2","data":{"x":1}})", partial));
  EXPECT_EQ(partial.Response.ReqID, "inc-2");
}

// A reply's member finds its field whatever the letter case of either: a
// field named in mixed case is found by a key all in lower or upper case.
TEST(ObsConfig, MembersMatchFieldsWithoutRegardToCase) {
  for (const std::string key : {"instanceName", "instancename", "INSTANCENAME", "InStAnCeNaMe"}) {
    // Labels any failure with the key spelling being tried.
    SCOPED_TRACE(key);
    ObsConfig config;
    EXPECT_FALSE(sdk::rest::DecodeJSONText("{\"" + key + "\":\"a\"}", config));
    EXPECT_EQ(config.InstanceName, "a");
  }
}

// What a reply of configurations decodes into.
TEST(ObsConfigs, DecodeFromAReply) {
  ObsConfig old;
  old.Namespace = "old";
  ObsConfigs decoded = {old};
  // A reply that is not a list is an error and leaves the existing vector, still holding old,
  // untouched.
  EXPECT_TRUE(sdk::rest::DecodeJSONText(R"({"not":"a list"})", decoded));
  EXPECT_EQ(decoded.size(), 1u);
  // The decode ends at the first element that does not decode.
  EXPECT_TRUE(sdk::rest::DecodeJSONText(R"([{"instanceName":"a"},{"crn":5},{"privateEndpoint":true}])", decoded));
  // The old element is replaced, not merged. The list holds the first element plus the failing
  // one, whose crn stayed empty; the third is never read.
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_FALSE(sdk::rest::DecodeJSONText(R"([{"instanceName":"a"},{"crn":"5"},{"privateEndpoint":true}])", decoded));
  ASSERT_EQ(decoded.size(), 3u);
  EXPECT_EQ(decoded[0].InstanceName, "a");
  EXPECT_TRUE(decoded[2].PrivateEndpoint);
  // Unlike the body records, ObsConfig writes every field, including empty strings and false
  // flags.
  EXPECT_EQ(Encode(decoded), R"([{"namespace":"","instanceName":"a","instanceId":"","crn":"","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":false,)"
                             R"("discoveredAgent":false},)"
                             R"({"namespace":"","instanceName":"","instanceId":"","crn":"5","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":false,)"
                             R"("discoveredAgent":false},)"
                             R"({"namespace":"","instanceName":"","instanceId":"","crn":"","agentKey":"",)"
                             R"("daemonsetName":"","agentNamespace":"","privateEndpoint":true,)"
                             R"("discoveredAgent":false}])");
}

}  // namespace
}  // namespace wire
