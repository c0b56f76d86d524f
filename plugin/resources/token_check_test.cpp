/*
 * Checks how claims are read from the stored IAM token and when they count as out of date, then
 * drives the endpoint's refresh path against two test servers, one standing for the service and
 * one for the identity provider. Each refresh test keeps the token, refresh token and identity
 * endpoint in a fake context and builds an endpoint from it. It then issues one call and inspects
 * the requests each server received, what was written back to the context, and the trace.
 */
#include "sdk/configuration/token_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/resources/service_client.h"
#include "tests/support/service_client.h"
#include "sdk/format/base64.h"
#include "sdk/rest/curl_client.h"
#include "tests/support/test_server.h"

namespace plugin::resources {
namespace {

using sdk::configuration::JWTClaims;
using sdk::configuration::ParseJWTToken;
using sdk::configuration::TokenOutOfDate;
using sdk::rest::testing::TestServer;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::MakeJWT;
using testing::Now;

// Only the exact prefixes "Bearer " and "bearer " are stripped. "BEARER " stays in front of the
// header segment, so that segment no longer decodes and the error is "token malformed" rather than
// "cannot parse token".
TEST(ParseJWTToken, PrefixesAndShapes) {
  const std::string jwt = MakeJWT(
      {{"exp", 100}, {"iat", 50}, {"nbf", 40}, {"sub", "s"}, {"iss", "i"}, {"aud", "a"}, {"jti", "j"}});
  struct Case {
    std::string name;
    std::string token;
    std::string wantError;  // "" = parses
  };
  const Case cases[] = {
      {"no prefix", jwt, ""},
      {"Bearer", "Bearer " + jwt, ""},
      {"bearer", "bearer " + jwt, ""},
      {"BEARER stays and spoils the header", "BEARER " + jwt, "token malformed"},
      {"not a token", "Bearer xyz", "cannot parse token"},
      {"four parts", jwt + ".x", "cannot parse token"},
      {"header not base64url", "@@@." + jwt.substr(jwt.find('.') + 1), "token malformed"},
      {"header not an object", testing::Base64URL("[1]") + ".e30.sig", "token malformed"},
      {"empty", "", "cannot parse token"},
  };
  for (const Case& c : cases) {
    auto claims = ParseJWTToken(c.token);
    // A result that parsed is expected to report an empty message, so one comparison covers both
    // the success and the failure cases.
    EXPECT_EQ(claims.error().Message(), c.wantError) << c.name;
    if (claims.ok()) {
      EXPECT_EQ(claims->ExpiresAt, 100) << c.name;
      EXPECT_EQ(claims->IssuedAt, 50);
      EXPECT_EQ(claims->NotBefore, 40);
      EXPECT_EQ(claims->Subject, "s");
      EXPECT_EQ(claims->Issuer, "i");
      EXPECT_EQ(claims->Audience, "a");
      EXPECT_EQ(claims->Id, "j");
    }
  }
}

// A payload that is not base64url, or whose claims have the wrong JSON kind, does not fail the
// parse. Here "exp" given as a string and "aud" given as an array read as 0 and empty, while an
// "iat" of 7 is kept. The trailing dot with nothing after it still makes three parts.
TEST(ParseJWTToken, FaultyPayloadGivesWhatCouldBeRead) {
  std::string header = testing::Base64URL(R"({"alg":"none"})");
  auto broken = ParseJWTToken(header + ".!!!.sig");
  ASSERT_TRUE(broken.ok());
  EXPECT_EQ(broken->ExpiresAt, 0);
  auto mixed =
      ParseJWTToken(header + "." + testing::Base64URL(R"({"exp":"soon","iat":7,"aud":["x"]})") + ".");
  ASSERT_TRUE(mixed.ok());
  EXPECT_EQ(mixed->ExpiresAt, 0);
  EXPECT_EQ(mixed->IssuedAt, 7);
  EXPECT_EQ(mixed->Audience, "");
}

// With now at 1000, exp 999 is expired but exp 1000 is not, and iat 1001 is in the future but iat
// 1000 is not. An nbf of 1001 is not yet valid. All-zero claims count as unset and never out of
// date.
TEST(TokenOutOfDate, Claims) {
  const std::int64_t now = 1000;
  struct Case {
    const char* name;
    JWTClaims claims;
    bool want;
  };
  auto claims = [](std::int64_t exp, std::int64_t iat, std::int64_t nbf) {
    JWTClaims c;
    c.ExpiresAt = exp;
    c.IssuedAt = iat;
    c.NotBefore = nbf;
    return c;
  };
  const Case cases[] = {
      {"no claims", claims(0, 0, 0), false},
      {"expired a second ago", claims(999, 0, 0), true},
      {"expires this second", claims(1000, 0, 0), false},
      {"issued in the future", claims(2000, 1001, 0), true},
      {"issued now", claims(2000, 1000, 0), false},
      {"not yet valid", claims(2000, 900, 1001), true},
  };
  for (const Case& c : cases) EXPECT_EQ(TokenOutOfDate(c.claims, now), c.want) << c.name;
}

// The service answers every request with an empty JSON list. The context points its identity
// endpoint at the second test server, with "old-refresh" as the stored refresh token.
class RefreshTest : public testing::ServiceClientTest {
 protected:
  void SetUp() override {
    ServiceClientTest::SetUp();
    service.Reply({200, "[]"});
    context = std::make_shared<testing::TestContext>();
    context->fake.iamEndpoint = iam.URL();
    context->fake.iamRefreshToken = "old-refresh";
  }
  // The refresh goes through the process-wide client; its kept connection
  // would hold the test server open.
  void TearDown() override {
    sdk::rest::DefaultHTTPClient()->CloseIdleConnections();
    ServiceClientTest::TearDown();
  }
  // Shortens the pause after a refresh to one millisecond; the first refresh test builds its
  // endpoint without this so it can measure the full pause.
  NorvaneEndpoint Endpoint() {
    NorvaneEndpoint e = GetNorvaneEndpoint(context, service.URL());
    e.TokenIssuePause = std::chrono::milliseconds(1);
    return e;
  }

  TestServer service;
  TestServer iam;
  std::shared_ptr<testing::TestContext> context;
};

TEST_F(RefreshTest, ExpiredTokenIsRefreshedStoredAndSentAfterAPause) {
  const std::string fresh = MakeJWT({{"exp", Now() + 3600}, {"iat", Now() - 5}});
  iam.Reply({200, R"({"access_token":")" + fresh + R"(","refresh_token":"new-refresh","token_type":"Bearer",
                     "expiration":)" +
                      std::to_string(Now() + 3600) + "}"});
  context->fake.iamToken = "Bearer " + MakeJWT({{"exp", Now() - 1}});
  NorvaneEndpoint e = GetNorvaneEndpoint(context, service.URL());  // the real one-second pause

  auto start = std::chrono::steady_clock::now();
  auto configs = e.ListConfig("logging", "c1");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(configs.ok()) << configs.error().Message();
  // The call must include the one-second pause after the refresh but no further wait of that size.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 3.0);

  auto tokenRequests = iam.Requests();
  ASSERT_EQ(tokenRequests.size(), 1u);
  EXPECT_EQ(tokenRequests[0].target, "/identity/token");
  // The token request goes to /identity/token with fixed basic credentials and a form body
  // carrying the stored refresh token.
  EXPECT_EQ(tokenRequests[0].Header("Authorization"), "Basic " + sdk::Base64Encode("sr:sr"));
  EXPECT_EQ(tokenRequests[0].body,
            "grant_type=refresh_token&refresh_token=old-refresh&response_type=cloud_iam");

  // The new token is written back to the context with the "Bearer " prefix added, and the refresh
  // token is replaced by the one in the reply.
  EXPECT_EQ(context->fake.iamToken, "Bearer " + fresh);
  EXPECT_EQ(context->fake.iamRefreshToken, "new-refresh");
  EXPECT_EQ(e.AccessToken, "Bearer " + fresh);
  auto sent = service.Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("Authorization"), "Bearer " + fresh);
  EXPECT_EQ(sent[0].Header("X-Auth-Refresh-Token"), "old-refresh");  // as read when the endpoint was built

  std::string all = trace->All();
  for (const char* line : {"Validating IAM token locally", "The IAM token is expired, attempting to refresh",
                           "Updated IAM token successfully.",
                           "Sleeping for a moment to allow token issue time to become valid"}) {
    // Appending "\x1e" makes each expected message match only where a trace entry ends, so a
    // longer line that merely starts with it would not count.
    EXPECT_THAT(all, HasSubstr(std::string(line) + "\x1e"));
  }
}

// An identity provider that rejects the refresh stops the call before anything reaches the
// service, and the user is told to log in again.
TEST_F(RefreshTest, FailedRefreshStopsTheRequest) {
  iam.Reply({400, R"({"errorCode":"VEXANIM0408E","errorMessage":"The refresh token has expired."})"});
  context->fake.iamToken = "Bearer " + MakeJWT({{"exp", Now() - 60}});
  NorvaneEndpoint e = Endpoint();
  sdk::Error err = e.CreateConfig("logging", "c", "", "i", false);
  EXPECT_EQ(err.Message(), "Login token is expired. Please update tokens using 'skyrun login' and try again");
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_EQ(iam.Requests().size(), 1u);
  // The trace names the cause.
  EXPECT_THAT(trace->All(), HasSubstr("Failed to refresh IAM token: The refresh token has expired.\x1e"));

  // No identity provider at all fails the same way.
  context->fake.iamEndpoint = "";
  EXPECT_EQ(Endpoint().CreateConfig("logging", "c", "", "i", false).Message(),
            "Login token is expired. Please update tokens using 'skyrun login' and try again");

  // One that cannot be reached is a failed connection with its cause: a new
  // login would not help.
  context->fake.iamEndpoint = "http://127.0.0.1:1";
  EXPECT_THAT(Endpoint().CreateConfig("logging", "c", "", "i", false).Message(),
              MatchesRegex("Request failed to complete:\nPost \"http://127\\.0\\.0\\.1:1/identity/token\": .+"));
  EXPECT_TRUE(service.Requests().empty());
}

// A refresh happens only for a token that parses and is out of date. A token that does not parse,
// including one behind "BEARER ", is sent unchanged. The empty token is not compared.
TEST_F(RefreshTest, WhenNoRefreshHappens) {
  iam.Reply({200, R"({"access_token":"x","refresh_token":"y","token_type":"Bearer"})"});
  struct Case {
    const char* name;
    std::string token;
    int wantRefreshes;
  };
  const Case cases[] = {
      {"valid token", "Bearer " + MakeJWT({{"exp", Now() + 600}, {"iat", Now() - 10}}), 0},
      {"no prefix, valid", MakeJWT({{"exp", Now() + 600}}), 0},
      {"no prefix, expired", MakeJWT({{"exp", Now() - 600}}), 1},
      {"issued in the future", "Bearer " + MakeJWT({{"exp", Now() + 600}, {"iat", Now() + 120}}), 1},
      {"BEARER is not stripped", "BEARER " + MakeJWT({{"exp", Now() - 600}}), 0},
      {"not a token", "Bearer opaque-token", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    context->fake.iamToken = c.token;
    // The counter lives in the shared context, so it is reset before each case.
    context->refreshCalls = 0;
    NorvaneEndpoint e = Endpoint();
    ASSERT_TRUE(e.ListConfig("logging", "c").ok()) << c.name;
    EXPECT_EQ(context->refreshCalls, c.wantRefreshes) << c.name;
    if (c.wantRefreshes == 0 && !c.token.empty()) {
      EXPECT_EQ(service.Requests().back().Header("Authorization"), c.token) << c.name;
    }
  }
}

}  // namespace
}  // namespace plugin::resources
