/*
 * Tests the configuration operations against a local test server. A fixture points a fast endpoint
 * at that server. One group runs each operation and checks the single request it sends (method,
 * full target, exact body) and the operation's own trace entries. The other tests script replies
 * in order to check decoding of lists and records, error texts built from service error bodies,
 * rejection of non-UTF-8 body texts before anything is sent, and that a failed POST is sent only
 * once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "plugin/resources/service_client.h"
#include "tests/support/service_client.h"
#include "tests/support/test_server.h"

namespace plugin::resources {
namespace {

using sdk::rest::testing::ScriptedReply;
using sdk::rest::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test gets its own server and an endpoint aimed at it.
class OperationsTest : public testing::ServiceClientTest {
 protected:
  // The base set-up runs first; the endpoint is built afterwards because it needs the server's
  // URL.
  void SetUp() override {
    ServiceClientTest::SetUp();
    endpoint = testing::FastEndpoint(server.URL());
  }
  // The trace entries written by the operation itself, before makeRequest.
  std::vector<std::string> OperationTrace() const {
    std::vector<std::string> out;
    for (const std::string& e : trace->entries) {
      // rfind with position 0 is a prefix test: it matches only entries that begin with "Entering
      // makeRequest", and the loop stops at the first one.
      if (e.rfind("Entering makeRequest", 0) == 0) break;
      out.push_back(e);
    }
    return out;
  }

  TestServer server;
  NorvaneEndpoint endpoint;
};

// Method, path, exact body and the operation's own trace for each operation.
class WireFormatTest : public OperationsTest {
 protected:
  // One expected exchange. The call returns an error that must be empty. target is the full
  // request target, including the "/global/v2" prefix and any query. body is the exact JSON text.
  // trace is the operation's two entries.
  struct Case {
    const char* name;
    std::function<sdk::Error(NorvaneEndpoint&)> call;
    std::string method;
    std::string target;
    std::string body;
    std::vector<std::string> trace;
  };

  // Cases share one server and run in order, each checked against the requests that arrived since
  // the case before.
  void ExpectWireFormat(std::initializer_list<Case> cases) {
    // A list is a list; every other reply an object.
    server.Handle([](const httplib::Request& request, httplib::Response& response) {
      // The match needs the trailing "s", so a getConfig request such as "/getConfig?cluster=..."
      // still gets "{}".
      response.set_content(request.path.find("/getConfigs") != std::string::npos ? "[]" : "{}",
                           "application/json");
    });
    for (const Case& c : cases) {
      // Cleared per case so that OperationTrace sees only this call's entries.
      trace->entries.clear();
      std::size_t before = server.Requests().size();
      ASSERT_FALSE(c.call(endpoint)) << c.name;
      auto requests = server.Requests();
      // Exactly one new request: any retry or second call would fail here.
      ASSERT_EQ(requests.size(), before + 1) << c.name;
      const auto& r = requests.back();
      EXPECT_EQ(r.method, c.method) << c.name;
      EXPECT_EQ(r.target, c.target) << c.name;
      EXPECT_EQ(r.body, c.body) << c.name;
      EXPECT_EQ(OperationTrace(), c.trace) << c.name;
    }
  }
};

// Shows that the key appears in the body but is hidden in the trace, and that an empty key and a
// false privateEndpoint are left out of the body.
TEST_F(WireFormatTest, CreateSendsTheKeyAndTracesItHidden) {
  ExpectWireFormat({
      {"create with everything",
       [](NorvaneEndpoint& e) { return e.CreateConfig("logging", "c1", "key-123", "inst", true); },
       "POST",
       "/global/v2/norvane/logging/createConfig",
       R"({"cluster":"c1","instance":"inst","ingestionKey":"key-123","privateEndpoint":true})",
       {"Entering CreateConfig()",
        "serviceType=logging, cluster=c1, ingestionKey=[PRIVATE DATA HIDDEN]  instance=inst\n"}},
      {"create without key, public",
       [](NorvaneEndpoint& e) { return e.CreateConfig("monitoring", "c1", "", "inst", false); },
       "POST",
       "/global/v2/norvane/monitoring/createConfig",
       R"({"cluster":"c1","instance":"inst"})",
       {"Entering CreateConfig()", "serviceType=monitoring, cluster=c1, ingestionKey=  instance=inst\n"}},
  });
}

// Shows QueryEscape turning a space into "+", "&" into "%26" and "/" into "%2F", while leaving "~"
// as is. The trace keeps the raw values.
TEST_F(WireFormatTest, ReadsEscapeTheirQuery) {
  ExpectWireFormat({
      {"list",
       [](NorvaneEndpoint& e) { return e.ListConfig("logging", "my cluster&x/y").error(); },
       "GET",
       "/global/v2/norvane/logging/getConfigs?cluster=my+cluster%26x%2Fy",
       "",
       {"Entering ListConfig()", "serviceType=logging, cluster=my cluster&x/y"}},
      {"show",
       [](NorvaneEndpoint& e) { return e.ShowConfig("monitoring", "c 1", "team/inst~a").error(); },
       "GET",
       "/global/v2/norvane/monitoring/getConfig?cluster=c+1&instance=team%2Finst~a",
       "",
       {"Entering ShowConfig()", "serviceType=monitoring, cluster=c 1, instance=team/inst~a\n"}},
  });
}

// Shows that an empty new instance is left out of the body.
TEST_F(WireFormatTest, ReplaceSendsTheNewInstanceOnlyWhenGivenAndNeverTracesTheKey) {
  ExpectWireFormat({
      {"replace",
       [](NorvaneEndpoint& e) { return e.ReplaceConfig("logging", "c1", "old", "new", "k2"); },
       "POST",
       "/global/v2/norvane/logging/modifyConfig",
       R"({"cluster":"c1","instance":"old","ingestionKey":"k2","newInstance":"new"})",
       {"Entering ReplaceConfig()", "serviceType=logging, cluster=c1, instance=old\n"}},
      {"replace key only",
       [](NorvaneEndpoint& e) { return e.ReplaceConfig("logging", "c1", "old", "", "k2"); },
       "POST",
       "/global/v2/norvane/logging/modifyConfig",
       R"({"cluster":"c1","instance":"old","ingestionKey":"k2"})",
       {"Entering ReplaceConfig()", "serviceType=logging, cluster=c1, instance=old\n"}},
  });
  // Checks every trace entry, including those from makeRequest onward, not only the operation's
  // own two.
  EXPECT_THAT(trace->All(), ::testing::Not(HasSubstr("k2")));
}

TEST_F(WireFormatTest, DeleteEnableAndDiscoverSendClusterAndInstance) {
  ExpectWireFormat({
      {"delete",
       [](NorvaneEndpoint& e) { return e.DeleteConfig("logging", "c1", "inst").error(); },
       "POST",
       "/global/v2/norvane/logging/removeConfig",
       R"({"cluster":"c1","instance":"inst"})",
       {"Entering DeleteConfig()", "serviceType=logging, cluster=c1, instance=inst\n"}},
      {"enable private",
       [](NorvaneEndpoint& e) { return e.EnableConfig("monitoring", "c1", "inst", true); },
       "POST",
       "/global/v2/norvane/monitoring/modifyConfig",
       R"({"cluster":"c1","instance":"inst","privateEndpoint":true})",
       {"Entering EnableConfig()",
        "serviceType=monitoring, cluster=c1, instance=inst, privateEndpoint=true\n"}},
      {"enable public",
       [](NorvaneEndpoint& e) { return e.EnableConfig("monitoring", "c1", "inst", false); },
       "POST",
       "/global/v2/norvane/monitoring/modifyConfig",
       R"({"cluster":"c1","instance":"inst"})",
       {"Entering EnableConfig()",
        "serviceType=monitoring, cluster=c1, instance=inst, privateEndpoint=false\n"}},
      {"discover",
       [](NorvaneEndpoint& e) { return e.DiscoverAgent("logging", "c1", "inst"); },
       "POST",
       "/global/v2/norvane/logging/discoverAgent",
       R"({"cluster":"c1","instance":"inst"})",
       {"Entering DiscoverAgent()", "serviceType=logging, cluster=c1, instance=inst\n"}},
  });
}

TEST_F(OperationsTest, ListAndShowResults) {
  // The scripted replies are used one per request in this order, so the calls below must come in
  // the same order.
  server.Script(
      {{200, "[]"},
       {200, R"([{"instanceName":"a","privateEndpoint":true},{"instanceName":"b","discoveredAgent":true}])"},
       {200, R"({"namespace":"ns","instanceName":"i","instanceId":"id","crn":"crn","agentKey":"ak",
                           "daemonsetName":"ds","agentNamespace":"an","privateEndpoint":true,"discoveredAgent":false})"},
       {200, R"({"instanceName":""})"},
       {200, ""},
       {404, R"({"incidentID":"inc","code":"NF","description":"Not found."})"}});
  auto empty = endpoint.ListConfig("logging", "c");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  auto two = endpoint.ListConfig("logging", "c");
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].InstanceName, "a");
  EXPECT_TRUE((*two)[0].PrivateEndpoint);
  EXPECT_TRUE((*two)[1].DiscoveredAgent);

  auto shown = endpoint.ShowConfig("logging", "c", "i");
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(shown->Namespace, "ns");
  EXPECT_EQ(shown->AgentKey, "ak");
  EXPECT_EQ(shown->DaemonsetName, "ds");
  EXPECT_EQ(shown->AgentNamespace, "an");
  EXPECT_TRUE(shown->PrivateEndpoint);
  // A record whose only field is an empty name still decodes successfully.
  auto none = endpoint.ShowConfig("logging", "c", "i");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->InstanceName, "");

  // An empty 200 body decodes as an empty list, not as an error.
  auto emptyBody = endpoint.ListConfig("logging", "c");
  ASSERT_TRUE(emptyBody.ok());
  EXPECT_TRUE(emptyBody->empty());
  auto failed = endpoint.ListConfig("logging", "c");
  // The error text comes from the 404 body: description, then code in parentheses, then the
  // incident line.
  EXPECT_EQ(failed.error().Message(), "Not found. (NF)\n\nIncident ID: inc");
}

// Text that is not UTF-8 cannot go into a JSON body: the error names the
// flag it came from, and nothing is sent.
TEST_F(OperationsTest, BodyTextThatIsNotUTF8NamesItsFlag) {
  // A text ending in a byte UTF-8 never uses.
  const std::string bad = "c\xff";
  // A C0-led two-byte sequence, which UTF-8 rejects as overlong.
  const std::string overlong = "\xc0\xaf";
  struct Case {
    std::string name;
    std::function<sdk::Error()> call;
    std::string flag;
  } cases[] = {
      {"create cluster", [&] { return endpoint.CreateConfig("logging", bad, "", "i", false); }, "cluster"},
      {"create logging key", [&] { return endpoint.CreateConfig("logging", "c", bad, "i", false); },
       "logdna-ingestion-key"},
      {"create monitoring key",
       [&] { return endpoint.CreateConfig("monitoring", "c", overlong, "i", false); }, "sysdig-access-key"},
      {"create instance", [&] { return endpoint.CreateConfig("logging", "c", "", bad, true); }, "instance"},
      {"delete instance", [&] { return endpoint.DeleteConfig("logging", "c", bad).error(); }, "instance"},
      {"replace new instance", [&] { return endpoint.ReplaceConfig("logging", "c", "i", bad, ""); },
       "new-instance"},
      {"replace key", [&] { return endpoint.ReplaceConfig("monitoring", "c", "i", "", bad); },
       "sysdig-access-key"},
      {"enable cluster", [&] { return endpoint.EnableConfig("logging", bad, "i", true); }, "cluster"},
      {"discover instance", [&] { return endpoint.DiscoverAgent("monitoring", "c", bad); }, "instance"},
  };
  // Each case must fail on its own flag name, which also covers the order of the texts each
  // operation checks.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call().Message(), "The value of flag '--" + c.flag + "' is not valid UTF-8 text.") << c.name;
  }
  // Every rejection happens before any request goes out.
  EXPECT_TRUE(server.Requests().empty());
  // Text beyond ASCII is fine.
  server.Reply({200, "{}"});
  // Valid two- and three-byte sequences pass the check.
  EXPECT_FALSE(endpoint.CreateConfig("logging", "cl\xc3\xbcster-\xe2\x82\xac", "", "i", false));
}

// The 204 reply has no body and still succeeds; the 409 body also carries a recovery line that the
// error text includes.
TEST_F(OperationsTest, DeleteResults) {
  server.Script(
      {{200, R"({"message":"The configuration is being removed.","level":"info"})"},
       {204, ""},
       {409, R"({"incidentID":"i-1","code":"C","description":"Busy.","recoveryCLI":"Retry later."})"}});
  auto removed = endpoint.DeleteConfig("logging", "c", "i");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed->Message, "The configuration is being removed.");
  EXPECT_EQ(removed->Level, "info");
  auto empty = endpoint.DeleteConfig("logging", "c", "i");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->Message, "");

  trace->entries.clear();
  auto conflict = endpoint.DeleteConfig("logging", "c", "i");
  EXPECT_EQ(conflict.error().Message(), "Busy. (C)\n\nRetry later.\nIncident ID: i-1");
  // Three calls make three requests, so the failed POST was not retried.
  EXPECT_EQ(server.Requests().size(), 3u);  // a POST is sent once
  // The empty message and level are traced after the failure.
  ASSERT_GE(trace->entries.size(), 2u);
  // The last two entries are the empty Message and Level that Operation traces after the failure.
  EXPECT_THAT(std::vector<std::string>(trace->entries.end() - 2, trace->entries.end()), ElementsAre("", ""));
}

}  // namespace
}  // namespace plugin::resources
