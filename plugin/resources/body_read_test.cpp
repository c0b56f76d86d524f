// A 2xx reply whose body breaks off or runs past the cap: a read fails (after
// its retries), a change that the service took still succeeds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/resources/service_client.h"
#include "tests/support/service_client.h"
#include "tests/support/test_server.h"

namespace plugin::resources {
namespace {

using sdk::rest::testing::RawServer;
using ::testing::MatchesRegex;

class BodyReadTest : public testing::ServiceClientTest {
 protected:
  static NorvaneEndpoint Endpoint(const std::string& base) { return testing::FastEndpoint(base); }
};

struct Named {
  std::string name;
};
sdk::Error FromJSON(const nlohmann::json& value, Named& out) {
  return sdk::json::JSONObject(value, "Named").Field("name", out.name).Done();
}

TEST_F(BodyReadTest, BodyCutOffAfterA2xxHead) {
  RawServer server([](int fd, RawServer&) {
    RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"name\":\"par");
  });
  struct Case {
    std::string method;
    int attempts;
    bool fails;
  };
  for (const Case& c : {Case{"GET", 3, true}, Case{"POST", 1, false}}) {
    SCOPED_TRACE(c.method);
    int before = server.Connections();
    NorvaneEndpoint e = Endpoint(server.URL());
    Named record;
    sdk::rest::Into target(record);
    auto reply = e.Call(c.method, "/norvane/logging/getConfigs", std::nullopt, &target);
    EXPECT_EQ(server.Connections() - before, c.attempts);
    EXPECT_EQ(record.name, "");
    if (c.fails) {
      EXPECT_FALSE(reply.response.has_value());
      EXPECT_THAT(reply.error.Message(),
                  MatchesRegex("Request failed to complete:\nError reading response: [^\n]+\n\nIncident ID: "
                               "[0-9a-f-]{36}"));
    } else {
      EXPECT_FALSE(reply.error) << reply.error.Message();
      ASSERT_TRUE(reply.response.has_value());
      EXPECT_EQ(reply.response->StatusCode, 200);
    }
  }
}

// A whole body that is not the record asked for: a read fails on it at once,
// naming what came; a change was made all the same.
TEST_F(BodyReadTest, WholeBodyThatDoesNotDecode) {
  RawServer server([](int fd, RawServer&) {
    RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 12\r\nConnection: close\r\n\r\n{\"name\":\"par");
  });
  for (const std::string method : {"GET", "POST"}) {
    int before = server.Connections();
    NorvaneEndpoint e = Endpoint(server.URL());
    Named record;
    sdk::rest::Into target(record);
    auto reply = e.Call(method, "/norvane/logging/getConfigs", std::nullopt, &target);
    EXPECT_EQ(server.Connections() - before, 1) << method;
    EXPECT_EQ(reply.error.Message(),
              method == "GET"
                  ? R"(Unexpected response from server. Status code: 200; body: "{\"name\":\"par")"
                  : "")
        << method;
  }
}

}  // namespace
}  // namespace plugin::resources
