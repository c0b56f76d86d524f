/*
 * Exercises the token clients against a local test server: the form fields, headers and paths of
 * token requests, reply decoding, and the mapping of error replies to typed errors. It also covers
 * RefreshIAMTokenPair's endpoint check, its choice of client registration and its time limits. Raw
 * servers that never answer, or that trickle a reply, check that a refresh is cut off.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "sdk/authentication/errors.h"
#include "sdk/authentication/iam_client.h"
#include "sdk/authentication/token_refresh.h"
#include "sdk/authentication/uaa_client.h"
#include "sdk/format/base64.h"
#include "sdk/rest/curl_client.h"
#include "tests/support/test_server.h"

namespace sdk::authentication {
namespace {

using rest::testing::ScriptedReply;
using rest::testing::TestServer;
using ::testing::StartsWith;

// Each test's requests go over real HTTP to the local server through this client.
rest::Client TestRestClient() {
  rest::Client client;
  client.HTTPClient =
      std::make_shared<rest::CurlHTTPClient>(rest::TransportOptions::Uniform(std::chrono::seconds(5)));
  return client;
}

TEST(TokenRequest, FormValues) {
  // The options run after the grant is set. The later SetTokenParam replaces refresh_token r1 with
  // r2, as the form shows.
  TokenRequest request = RefreshTokenRequest("r1", {[](TokenRequest& r) { r.SetTokenParam("extra", "x"); },
                                                    [](TokenRequest& r) {
                                                      r.SetResponseType({"cloud_iam", "uaa"});
                                                    }});
  request.SetTokenParam("refresh_token", "r2");
  rest::Values form;
  request.SetValue(form);
  // The two response types are joined with a comma into one value.
  EXPECT_EQ(form, (rest::Values{{"extra", {"x"}},
                                {"grant_type", {"refresh_token"}},
                                {"refresh_token", {"r2"}},
                                {"response_type", {"cloud_iam,uaa"}}}));
  EXPECT_EQ(NewTokenRequest("password").GrantType(), "password");
}

TEST(IAMClient, RefreshFormAndReply) {
  TestServer server;
  server.Reply(
      {200,
       R"({"access_token":"new-access","refresh_token":"new-refresh","token_type":"Bearer","scope":"openid",
                    "expiration":1700000000,"ignored":true})"});
  iam::Client client(iam::DefaultConfig(server.URL()), TestRestClient());
  auto token = client.GetToken(RefreshTokenRequest("old-refresh"));
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token->AccessToken, "new-access");
  EXPECT_EQ(token->RefreshToken, "new-refresh");
  EXPECT_EQ(token->TokenType, "Bearer");
  // expiration is read as Unix seconds.
  EXPECT_EQ(token->Expiry.Seconds(), 1700000000);

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/identity/token");
  // The Basic header comes from DefaultConfig's built-in client values.
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic c3I6c3I=");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  // Exactly the three fields, sorted.
  EXPECT_EQ(requests[0].body, "grant_type=refresh_token&refresh_token=old-refresh&response_type=cloud_iam");
}

TEST(IAMClient, UAAResponseTypeForwardsTheUAAClient) {
  TestServer server;
  server.Reply({200, "{}"});
  iam::Config config = iam::DefaultConfig(server.URL());
  config.TokenEndpoint = "";  // falls back to the endpoint's token path
  config.ClientID = "id";
  config.ClientSecret = "s&cret";
  iam::Client client(config, TestRestClient());
  TokenRequest request = NewTokenRequest("password");
  request.SetResponseType({"cloud_iam", "uaa"});
  request.SetTokenParam("username", "a b");
  ASSERT_TRUE(client.GetToken(request).ok());
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/identity/token");
  // The & in the secret is not escaped: id and secret are joined by a colon and Base64-encoded as
  // they are.
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + Base64Encode("id:s&cret"));
  EXPECT_EQ(
      requests[0].body,
      "grant_type=password&response_type=cloud_iam%2Cuaa&uaa_client_id=cf&uaa_client_secret=&username=a+b");
}

TEST(IAMClient, ErrorMapping) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::string wantText;
    const char* wantType;
  };
  // Replies with the provider's error code map to typed errors. A 4xx body with no code, or one
  // that is not JSON, stays a plain ErrorResponse. A 407, or a 5xx without a provider code,
  // becomes a transport error whose type name holds url.Error.
  const Case cases[] = {
      {"external authentication",
       {400,
        R"({"errorCode":"VEXANIM0400E","errorMessage":"m","requirements":{"code":"SEC1","error":"need MFA"}})"},
       "External authentication failed. Error code: SEC1, message: need MFA",
       "ExternalAuthenticationError"},
      {"invalid token, details win",
       {400, R"({"errorCode":"VEXANIM0407E","errorMessage":"m","errorDetails":"d"})"},
       "Invalid token: d",
       "InvalidTokenError"},
      {"refresh token expired, message when no details",
       {400, R"({"errorCode":"VEXANIM0408E","errorMessage":"Refresh token expired","errorDetails":""})"},
       "Refresh token expired",
       "RefreshTokenExpiryError"},
      {"other code",
       {500, R"({"errorCode":"VEXANIM0002E","errorMessage":"down"})"},
       "Remote server error. Status code: 500, error code: VEXANIM0002E, message: down",
       "ServerError"},
      {"no code",
       {401, R"({"errorMessage":"x"})"},
       "Error response from server. Status code: 401; message: {\"errorMessage\":\"x\"}",
       "ErrorResponse"},
      {"not JSON, not the provider's status",
       {400, "<html>", "text/html"},
       "Error response from server. Status code: 400; message: <html>",
       "ErrorResponse"},
      // Failed on the way: a proxy's refusal, a gateway that reached nobody.
      {"a proxy wanting credentials",
       {407, "<html>", "text/html"},
       "Post \"{url}/identity/token\": proxy refused the connection: 407 Proxy Authentication Required",
       "url.Error"},
      {"a gateway's page",
       {502, "<html>", "text/html"},
       "Post \"{url}/identity/token\": no answer from the identity provider: 502 Bad Gateway",
       "url.Error"},
      {"a proxy that could not connect",
       {500, "Unable to connect", "text/plain"},
       "Post \"{url}/identity/token\": no answer from the identity provider: 500 Internal Server Error",
       "url.Error"},
      {"JSON that is not the provider's error",
       {503, R"({"error":"busy"})"},
       "Post \"{url}/identity/token\": no answer from the identity provider: 503 Service Unavailable",
       "url.Error"},
  };
  TestServer server;
  iam::Client client(iam::DefaultConfig(server.URL()), TestRestClient());
  for (const Case& c : cases) {
    server.Reply(c.reply);
    auto token = client.GetToken(RefreshTokenRequest("r"));
    ASSERT_FALSE(token.ok()) << c.name;
    std::string want = c.wantText;
    // "{url}" is five characters long, and the server's address replaces it.
    if (const std::size_t at = want.find("{url}"); at != std::string::npos) want.replace(at, 5, server.URL());
    EXPECT_EQ(token.error().Message(), want) << c.name;
    // Type names are matched by substring, e.g. "*authentication.ServerError" contains
    // "ServerError".
    EXPECT_THAT(token.error().TypeName(), ::testing::HasSubstr(c.wantType)) << c.name;
  }
}

TEST(UAAClient, FormsAndErrors) {
  TestServer server;
  // Replies are served in order. The first three go to GetToken, ConnectToIAM and DisconnectIAM,
  // and the last four go to the failing GetToken calls in the loop below.
  server.Script({{200, R"({"access_token":"a","refresh_token":"r","token_type":"bearer","expires_in":599})"},
                 {200, "{}"},
                 {200, ""},
                 {401, R"({"error":"invalid-token","error_description":"bad token"})"},
                 {400, R"({"error":"invalid_grant","error_description":"expired"})"},
                 {503, R"({"error":"unavailable","error_description":"later"})"},
                 {400, R"({"error":""})"}});
  uaa::Client client(uaa::DefaultConfig(server.URL()), TestRestClient());
  auto token = client.GetToken(RefreshTokenRequest("old"));
  ASSERT_TRUE(token.ok()) << token.error().Message();
  EXPECT_EQ(token->AccessToken, "a");
  EXPECT_EQ(token->TokenType, "bearer");
  EXPECT_EQ(token->ExpiresIn, 599);
  ASSERT_TRUE(client.ConnectToIAM("Bearer iam").ok());
  // DisconnectIAM returns an error value that is empty on success; its reply has an empty body.
  EXPECT_FALSE(client.DisconnectIAM("bearer uaa-token"));

  auto requests = server.Requests();
  // Counted before the error loop, so only the first three calls are seen.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/oauth/token");
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + Base64Encode("cf:"));
  // The UAA form carries response_type=uaa and an empty scope.
  EXPECT_EQ(requests[0].body, "grant_type=refresh_token&refresh_token=old&response_type=uaa&scope=");
  EXPECT_EQ(requests[1].body, "grant_type=iam_token&iam_token=Bearer+iam&response_type=uaa&scope=");
  EXPECT_EQ(requests[2].target, "/oauth/token/disconnect");
  // The given authorization string replaces the Basic header as it is.
  EXPECT_EQ(requests[2].Header("Authorization"), "bearer uaa-token");
  EXPECT_EQ(requests[2].body, "");

  const std::string want[] = {
      "Invalid token: bad token", "Invalid grant type: expired",
      "Remote server error. Status code: 503, error code: unavailable, message: later",
      "Error response from server. Status code: 400; message: {\"error\":\"\"}"};
  for (const std::string& text : want) {
    auto failed = client.GetToken(RefreshTokenRequest("old"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().Message(), text);
  }
}

TEST(RefreshIAMTokenPair, OverTheDefaultClient) {
  // With no endpoint, the refresh fails before any request is sent.
  EXPECT_EQ(RefreshIAMTokenPair("", "r").error().Message(), "IAM endpoint is not set");

  TestServer server;
  server.Reply({200, R"({"access_token":"A","refresh_token":"R","token_type":"Bearer"})"});
  // With neither variable set, the built-in client values apply.
  unsetenv("TARN_IAM_CLIENT_ID");
  unsetenv("TARN_IAM_CLIENT_SECRET");
  auto pair = RefreshIAMTokenPair(server.URL(), "old");
  ASSERT_TRUE(pair.ok()) << pair.error().Message();
  EXPECT_EQ(pair->TokenType, "Bearer");
  EXPECT_EQ(pair->AccessToken, "A");
  EXPECT_EQ(pair->RefreshToken, "R");

  // Only the id is overridden; the secret keeps its default, as the second header shows.
  setenv("TARN_IAM_CLIENT_ID", "xy", 1);
  ASSERT_TRUE(RefreshIAMTokenPair(server.URL(), "old").ok());
  unsetenv("TARN_IAM_CLIENT_ID");
  // An explicit registration wins over the defaults.
  ASSERT_TRUE(RefreshIAMTokenPair(server.URL(), "old", ClientRegistration{"ab", "cd"}).ok());

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + Base64Encode("sr:sr"));
  EXPECT_EQ(requests[1].Header("Authorization"), "Basic " + Base64Encode("xy:sr"));
  EXPECT_EQ(requests[2].Header("Authorization"), "Basic " + Base64Encode("ab:cd"));

  // The provider's refresh-expired code, at status 400.
  server.Reply({400, R"({"errorCode":"VEXANIM0408E","errorMessage":"expired"})"});
  auto failed = RefreshUAATokenPair(server.URL(), "old");
  EXPECT_FALSE(failed.ok());
  auto expired = RefreshIAMTokenPair(server.URL(), "old");
  ASSERT_FALSE(expired.ok());
  // The typed error survives RefreshIAMTokenPair, so a caller can test for it with As.
  EXPECT_NE(expired.error().As<RefreshTokenExpiryError>(), nullptr);
}

TEST(RefreshIAMTokenPair, ProviderThatNeverAnswersIsCutOff) {
  // Reads the request, then keeps the connection open without replying.
  rest::testing::RawServer silent([](int fd, rest::testing::RawServer& server) {
    rest::testing::RawServer::ReadRequest(fd);
    server.Hold(fd);
  });
  auto start = std::chrono::steady_clock::now();
  // The 300 ms limit must end the wait for the response headers.
  auto pair = RefreshIAMTokenPair(silent.URL(), "old", ClientRegistration{"sr", "sr"},
                                  std::chrono::milliseconds(300));
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(pair.ok());
  EXPECT_EQ(pair.error().Message(),
            "Post \"" + silent.URL() + "/identity/token\": timeout awaiting response headers");
  EXPECT_LT(waited, std::chrono::seconds(20));  // the server holds on for a minute
}

// A success reply that carries no access token is no new login: storing
// it would leave the user with an empty token.
TEST(RefreshIAMTokenPair, SuccessWithoutAnAccessTokenIsAFailure) {
  TestServer server;
  // An empty object, a missing or empty access token, and a provider error sent with status 200
  // all carry no access token.
  const std::string replies[] = {"{}", R"({"refresh_token":"R","token_type":"Bearer"})",
                                 R"({"access_token":"","refresh_token":"R","token_type":"Bearer"})",
                                 R"({"errorCode":"VEXANIM0407E","errorMessage":"sent as a success"})"};
  for (const std::string& body : replies) {
    SCOPED_TRACE(body);
    server.Reply({200, body});
    auto iam = RefreshIAMTokenPair(server.URL(), "old", ClientRegistration{"sr", "sr"});
    ASSERT_FALSE(iam.ok());
    EXPECT_EQ(iam.error().Message(), "the token reply holds no access token");
    // The UAA refresh must fail on these bodies too.
    EXPECT_FALSE(RefreshUAATokenPair(server.URL(), "old").ok());
  }
}

// Each piece comes well within the reply limit, but the whole never ends.
TEST(RefreshIAMTokenPair, ReplyTrickledForeverIsCutOff) {
  rest::testing::RawServer trickle([](int fd, rest::testing::RawServer& server) {
    rest::testing::RawServer::ReadRequest(fd);
    // The header promises 100000 bytes, far more than the loop will send.
    rest::testing::RawServer::Write(fd,
                                    "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"access_token\":\"");
    for (int i = 0; i < 300 && !server.Stopping(); ++i) {
      rest::testing::RawServer::Write(fd, "a");
      // Hold returning early means the client hung up, so the server stops sending.
      if (server.Hold(fd, std::chrono::milliseconds(100)) < std::chrono::milliseconds(100)) return;
    }
  });
  auto start = std::chrono::steady_clock::now();
  auto pair = RefreshIAMTokenPair(trickle.URL(), "old", ClientRegistration{"sr", "sr"},
                                  std::chrono::milliseconds(400));
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(pair.ok());
  EXPECT_THAT(pair.error().Message(), ::testing::HasSubstr("client timeout exceeded"));
  // The whole exchange is expected to run for at least kTokenExchangeLimitFactor times the 400 ms
  // limit, less 50 ms of slack, before it is cut.
  EXPECT_GE(waited, std::chrono::milliseconds(kTokenExchangeLimitFactor * 400 - 50));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
}  // namespace sdk::authentication
