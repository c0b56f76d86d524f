#include "sdk/rest/curl_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "tests/support/scoped_env.h"
#include "sdk/rest/client.h"
#include "tests/support/test_server.h"
#include "sdk/json/unix_time.h"

namespace sdk::rest {
namespace {

using namespace sdk::json;

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::RawServer;
using testing::TestServer;
using namespace std::chrono_literals;

Client ClientWith(TransportOptions options) {
  Client client;
  client.HTTPClient = std::make_shared<CurlHTTPClient>(options);
  return client;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CurlHTTPClient, ResponseHeaderWaitIsBounded) {
  RawServer server([](int fd, RawServer& self) {
    RawServer::ReadRequest(fd);
    self.Hold(fd);  // accepts, reads, never answers
  });
  Client client = ClientWith(TransportOptions::Uniform(1s));
  for (const char* method : {"GET", "POST"}) {
    auto start = std::chrono::steady_clock::now();
    auto reply = client.Do(NewRequest(server.URL() + "/slow").Method(method).Body("{}"), nullptr, nullptr);
    double elapsed = SecondsSince(start);
    EXPECT_GE(elapsed, 0.95) << method;
    EXPECT_LT(elapsed, 2.5) << method;
    ASSERT_TRUE(reply.error) << method;
    EXPECT_FALSE(reply.response.has_value());
    const auto* transport = reply.error.As<TransportError>();
    ASSERT_NE(transport, nullptr);
    EXPECT_TRUE(transport->ClientLayer());
    EXPECT_THAT(reply.error.Message(), HasSubstr("timeout awaiting response headers"));
  }
}

TEST(CurlHTTPClient, HeadersThatTrickleInAreStillBounded) {
  RawServer server([](int fd, RawServer& self) {
    RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\n");
    self.Hold(fd);
  });
  auto start = std::chrono::steady_clock::now();
  auto reply = ClientWith(TransportOptions::Uniform(1s)).Do(GetRequest(server.URL()), nullptr, nullptr);
  EXPECT_LT(SecondsSince(start), 2.5);
  EXPECT_THAT(reply.error.Message(), HasSubstr("timeout awaiting response headers"));
}

TEST(CurlHTTPClient, ZeroMeansNoHeaderLimit) {
  TestServer server;
  server.Handle([](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(1200ms);
    response.set_content("{}", "application/json");
  });
  auto reply = ClientWith(TransportOptions::Uniform(0s)).Do(GetRequest(server.URL()), nullptr, nullptr);
  EXPECT_FALSE(reply.error) << reply.error.Message();
  reply = ClientWith(TransportOptions::Uniform(1s)).Do(GetRequest(server.URL()), nullptr, nullptr);
  EXPECT_THAT(reply.error.Message(), HasSubstr("timeout awaiting response headers"));
}

TEST(CurlHTTPClient, OverallTimeoutBoundsASlowBody) {
  RawServer server([](int fd, RawServer& self) {
    RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n[");
    self.Hold(fd);
  });
  auto client = std::make_shared<CurlHTTPClient>();
  client->SetTimeout(800ms);
  Client rest;
  rest.HTTPClient = client;
  std::vector<UnixTime> times;
  Into target(times);
  auto start = std::chrono::steady_clock::now();
  auto reply = rest.Do(GetRequest(server.URL()), &target, nullptr);
  EXPECT_LT(SecondsSince(start), 2.0);
  // The head arrived: the failure belongs to the body.
  ASSERT_TRUE(reply.response.has_value());
  EXPECT_TRUE(reply.error);
}

TEST(CurlHTTPClient, BodyThatStopsComingIsCutOffWhileASlowOneIsRead) {
  RawServer server([](int fd, RawServer& self) {
    std::string request = RawServer::ReadRequest(fd);
    if (request.find("/stalled") != std::string::npos) {
      RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n[");
      self.Hold(fd);
      return;
    }
    // Longer in all than the limit, but never a pause as long as it.
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
    for (char c : std::string("[1,2,3]\n")) {
      std::this_thread::sleep_for(300ms);
      RawServer::Write(fd, std::string(1, c));
    }
  });
  Client client = ClientWith(TransportOptions::Uniform(2s));

  std::vector<UnixTime> times;
  Into target(times);
  auto start = std::chrono::steady_clock::now();
  auto reply = client.Do(GetRequest(server.URL() + "/stalled"), &target, nullptr);
  double elapsed = SecondsSince(start);
  EXPECT_GE(elapsed, 1.95);
  EXPECT_LT(elapsed, 10.0);  // the server holds on for a minute
  ASSERT_TRUE(reply.response.has_value());
  EXPECT_NE(reply.error.As<BodyReadError>(), nullptr);
  EXPECT_THAT(reply.error.Message(), HasSubstr("timeout awaiting more of the response body"));

  start = std::chrono::steady_clock::now();
  reply = client.Do(GetRequest(server.URL() + "/slow"), &target, nullptr);
  EXPECT_FALSE(reply.error) << reply.error.Message();
  EXPECT_GE(SecondsSince(start), 2.1);
  EXPECT_EQ(times.size(), 3u);
}

// A request that carries credentials, or any request of a client that keeps
// to its origin, follows a redirect only within its scheme, host and port;
// one that leads elsewhere is a failure that names where it pointed, without
// user information.
TEST(CurlHTTPClient, RedirectsLeaveTheOriginOnlyWithNothingToGuard) {
  TestServer elsewhere;
  elsewhere.Reply({200, "{}"});
  TestServer origin;
  const std::string other = "http://127.0.0.1:" + std::to_string(elsewhere.Port());
  origin.Handle([&](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/same") return response.set_redirect("/here", 307);
    if (request.path == "/other-port") return response.set_redirect(elsewhere.URL() + "/x", 307);
    if (request.path == "/other-port-308") return response.set_redirect(elsewhere.URL() + "/x", 308);
    // Same host and port, but plain HTTP would turn into TLS: a different origin.
    if (request.path == "/other-scheme") {
      return response.set_redirect("https://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/x", 307);
    }
    if (request.path == "/with-password") {
      return response.set_redirect("http://alice:Pw0rdSecret77@127.0.0.1:" + std::to_string(elsewhere.Port()) + "/x", 302);
    }
    response.set_content("{}", "application/json");
  });
  const std::string refused = " refused: it leaves the server the request was sent to";
  struct Case {
    std::string path;
    std::string header;  // a credential, or an innocent header
    bool sameOriginClient;
    std::string error;  // "" = followed to the end
    std::size_t elsewhere;
  } cases[] = {
      {"/same", "X-Auth-Refresh-Token", false, "", 0},
      {"/same", "X-Request-Id", true, "", 0},
      {"/other-port", "X-Auth-Refresh-Token", false, "redirect to " + other + "/x" + refused, 0},
      {"/other-port", "Authorization", false, "redirect to " + other + "/x" + refused, 0},
      {"/other-scheme", "X-Auth-Resource-Account", false,
       "redirect to https://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/x" + refused, 0},
      {"/other-port", "X-Request-Id", false, "", 1},
      // What goes to the service or the identity provider stays there,
      // whatever it carries: a key in a body as much as a token.
      {"/other-port", "X-Request-Id", true, "redirect to " + other + "/x" + refused, 0},
      {"/other-port-308", "X-Request-Id", true, "redirect to " + other + "/x" + refused, 0},
      {"/with-password", "X-Request-Id", true, "redirect to http://[PRIVATE DATA HIDDEN]@127.0.0.1:" +
       std::to_string(elsewhere.Port()) + "/x" + refused, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.header + (c.sameOriginClient ? ", same-origin client" : ""));
    TransportOptions options = TransportOptions::Uniform(5s);
    options.SameOriginRedirects = c.sameOriginClient;
    std::size_t before = elsewhere.Requests().size();
    auto reply = ClientWith(options).Do(
        PostRequest(origin.URL() + c.path).Set(c.header, "secret").Body(std::string(R"({"ingestionKey":"K"})")),
        nullptr, nullptr);
    if (c.error.empty()) {
      EXPECT_FALSE(reply.error) << reply.error.Message();
    } else {
      EXPECT_FALSE(reply.response.has_value());
      const auto* transport = reply.error.As<TransportError>();
      ASSERT_NE(transport, nullptr) << reply.error.Message();
      EXPECT_EQ(transport->Cause(), c.error);
      EXPECT_TRUE(transport->Persistent());
      EXPECT_EQ(reply.error.Message().find("Pw0rdSecret77"), std::string::npos);
    }
    EXPECT_EQ(elsewhere.Requests().size() - before, c.elsewhere);
  }
}

// A reply head past the limit, in one line or in many, is named and not
// worth another attempt: the same request would meet it again.
TEST(CurlHTTPClient, ReplyHeaderTooLargeIsNamed) {
  const std::string oneLine = "Set-Cookie: a=" + std::string(1 << 20, 'x') + "\r\n";
  std::string manyLines;
  for (int i = 0; i < 6; ++i) manyLines += "X-Filler-" + std::to_string(i) + ": " + std::string(50 * 1024, 'y') + "\r\n";
  for (const std::string& headers : {oneLine, manyLines}) {
    RawServer server([&headers](int fd, RawServer&) {
      RawServer::ReadRequest(fd);
      RawServer::Write(fd, "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: 2\r\n\r\n{}");
    });
    auto reply = ClientWith(TransportOptions::Uniform(5s)).Do(GetRequest(server.URL() + "/x"), nullptr, nullptr);
    EXPECT_FALSE(reply.response.has_value());
    const auto* transport = reply.error.As<TransportError>();
    ASSERT_NE(transport, nullptr) << reply.error.Message();
    EXPECT_EQ(reply.error.Message(), "Get \"" + server.URL() + "/x\": the reply's header is too large");
    EXPECT_TRUE(transport->Persistent());
  }
}

// An https URL answered in plain HTTP: no certificate was ever involved.
TEST(CurlHTTPClient, ServerThatDoesNotAnswerTLSIsNamed) {
  RawServer server([](int fd, RawServer&) {
    RawServer::Write(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
  });
  const std::string url = "https://127.0.0.1:" + server.URL().substr(server.URL().rfind(':') + 1) + "/x";
  auto reply = ClientWith(TransportOptions::Uniform(5s)).Do(GetRequest(url), nullptr, nullptr);
  const auto* transport = reply.error.As<TransportError>();
  ASSERT_NE(transport, nullptr) << reply.error.Message();
  EXPECT_THAT(transport->Cause(), StartsWith("server did not answer TLS: "));
  EXPECT_THAT(transport->Cause(), Not(HasSubstr("certificate")));
}

TEST(CurlHTTPClient, RedirectThatKeepsTheMethodSendsTheBodyAgain) {
  TestServer server;
  server.Handle([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/moved") return response.set_redirect("/here", 307);
    response.set_content("{}", "application/json");
  });
  auto reply =
      ClientWith(TransportOptions::Uniform(5s))
          .Do(PostRequest(server.URL() + "/moved").Body(std::string("{\"k\":\0}", 8)), nullptr, nullptr);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/here");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, std::string("{\"k\":\0}", 8));
}

TEST(CurlHTTPClient, ReusesOneConnection) {
  TestServer server;
  server.Reply({200, "{}"});
  Client client = ClientWith(TransportOptions::Uniform(5s));
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(client.Do(GetRequest(server.URL()), nullptr, nullptr).error);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].remotePort, requests[1].remotePort);
  EXPECT_EQ(requests[1].remotePort, requests[2].remotePort);
}

TEST(CurlHTTPClient, ProxyFromEnvironment) {
  // The "proxy" is a plain server that records the absolute-form target.
  TestServer proxy;
  proxy.Reply({200, "{}"});
  std::string old = getenv("http_proxy") ? getenv("http_proxy") : "";
  bool had = getenv("http_proxy") != nullptr;
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("http_proxy", proxy.URL().c_str(), 1);
  auto reply = ClientWith(TransportOptions::Uniform(5s))
                   .Do(GetRequest("http://service.invalid/x?a=1"), nullptr, nullptr);
  if (had) {
    setenv("http_proxy", old.c_str(), 1);
  } else {
    unsetenv("http_proxy");
  }
  ASSERT_FALSE(reply.error) << reply.error.Message();
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "http://service.invalid/x?a=1");
}

// libcurl quotes a proxy URL it cannot parse whole; the user name and the
// password never reach the error, whatever the user typed.
TEST(CurlHTTPClient, ProxyCredentialsNeverReachTheError) {
  const char* forms[] = {
      "http://nvuser:s3cr3tQ@127.0.0.1:99999",    "http://nvuser:s3cr3tQ@127.0.0.1:13128x",
      "nvproxy://nvuser:s3cr3tQ@127.0.0.1:3128",  "http://nvuser:pa#s3cr3tQ@127.0.0.1:13128",
      "http://nvuser:pa/s3cr3tQ@127.0.0.1:13128", "http://nvuser:pa@s3cr3tQ@127.0.0.1:13128",
      "http://nvuser:pa?s3cr3tQ@127.0.0.1:13128", "http://nvuser:pa s3cr3tQ@127.0.0.1:13128",
  };
  const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  for (const char* name : names) {
    for (const char* proxy : forms) {
      SCOPED_TRACE(std::string(name) + "=" + proxy);
      sdk::plugin::testing::ScopedEnv env;
      for (const char* other : {"no_proxy", "NO_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        env.Set(other, std::nullopt);
      }
      env.Set(name, proxy);
      auto reply =
          ClientWith(TransportOptions::Uniform(5s)).Do(GetRequest("https://127.0.0.1:1/x"), nullptr, nullptr);
      ASSERT_TRUE(reply.error);
      const std::string message = reply.error.Message() + reply.error.value()->Detailed();
      EXPECT_THAT(message, Not(HasSubstr("s3cr3tQ")));
      EXPECT_THAT(message, Not(HasSubstr("nvuser")));
    }
  }
}

// The URL a failed request names shows no user information either.
TEST(CurlHTTPClient, RequestURLOfAFailureShowsNoCredentials) {
  sdk::plugin::testing::ScopedEnv env;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) env.Set(name, std::nullopt);
  auto reply = ClientWith(TransportOptions::Uniform(5s))
                   .Do(GetRequest("http://nvuser:s3cr3tQ@127.0.0.1:1/x"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_THAT(reply.error.Message(), HasSubstr("Get \"http://[PRIVATE DATA HIDDEN]@127.0.0.1:1/x\": "));
  EXPECT_THAT(reply.error.Message() + reply.error.value()->Detailed(), Not(HasSubstr("s3cr3tQ")));
}

// libcurl leaves out a header line whose value is only blanks; the headers
// that must always go still go, with the value a server reads from blanks.
TEST(CurlHTTPClient, HeadersWithEmptyOrBlankValuesAreStillSent) {
  std::string received;
  RawServer server([&received](int fd, RawServer&) {
    received = RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  });
  struct Case {
    std::string value;
    std::string line;  // as it goes over the wire
  } cases[] = {
      {"", "X-Auth-Refresh-Token:\r\n"},        {" ", "X-Auth-Refresh-Token:\r\n"},
      {"   ", "X-Auth-Refresh-Token:\r\n"},     {"\t \t", "X-Auth-Refresh-Token:\r\n"},
      {" r ", "X-Auth-Refresh-Token:  r \r\n"}, {"r", "X-Auth-Refresh-Token: r\r\n"},
  };
  Client client = ClientWith(TransportOptions::Uniform(5s));
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.value + "]");
    received.clear();
    auto reply = client.Do(GetRequest(server.URL()).Set("X-Auth-Refresh-Token", c.value), nullptr, nullptr);
    ASSERT_FALSE(reply.error) << reply.error.Message();
    EXPECT_THAT(received, HasSubstr("\r\n" + c.line));
  }
}

// Connected, but no TLS handshake ever comes back: the client's own limit on
// the handshake ran out, unlike a connection that could not be made.
TEST(CurlHTTPClient, StalledTLSHandshakeIsTheClientsTimeout) {
  RawServer server([](int fd, RawServer& self) { self.Hold(fd); });
  std::string url = "https://127.0.0.1:" + server.URL().substr(server.URL().rfind(':') + 1) + "/x";
  auto start = std::chrono::steady_clock::now();
  auto reply = ClientWith(TransportOptions::Uniform(1s)).Do(GetRequest(url), nullptr, nullptr);
  EXPECT_LT(SecondsSince(start), 5.0);
  ASSERT_TRUE(reply.error);
  EXPECT_FALSE(reply.response.has_value());
  const auto* transport = reply.error.As<TransportError>();
  ASSERT_NE(transport, nullptr);
  EXPECT_TRUE(transport->ClientLayer()) << reply.error.Message();
  EXPECT_EQ(transport->Cause(), "TLS handshake timeout");
}

// Limits far beyond what libcurl takes, or below zero, neither overflow nor
// cut a request short.
TEST(CurlHTTPClient, HugeAndNegativeLimitsAreClamped) {
  TestServer server;
  server.Reply({200, "[1]"});
  const std::int64_t settings[] = {10000000000, std::numeric_limits<std::int64_t>::max(), -1,
                                   std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t seconds : settings) {
    SCOPED_TRACE(seconds);
    TransportOptions options = TransportOptions::Uniform(std::chrono::seconds(seconds));
    EXPECT_EQ(options.ResponseHeaderTimeout, seconds < 0 ? 0s : std::chrono::seconds(INT_MAX / 1000));
    EXPECT_EQ(options.ConnectTimeout, options.ResponseHeaderTimeout);
    EXPECT_EQ(options.BodyStallTimeout, options.ResponseHeaderTimeout);
    std::vector<std::int64_t> values;
    Into target(values);
    auto reply = ClientWith(options).Do(GetRequest(server.URL()), &target, nullptr);
    EXPECT_FALSE(reply.error) << reply.error.Message();
    EXPECT_EQ(values, std::vector<std::int64_t>{1});
  }
}

TEST(CurlHTTPClient, OnlyHTTPSchemes) {
  auto reply = ClientWith({}).Do(GetRequest("file:///etc/passwd"), nullptr, nullptr);
  ASSERT_TRUE(reply.error);
  EXPECT_FALSE(reply.response.has_value());
}

TEST(DumpRequestOut, HeadWithoutBody) {
  HTTPRequest request;
  request.Method = "POST";
  request.URL = "http://127.0.0.1:9/a/b?x=1";
  request.Header.Set("X-Auth-Refresh-Token", "r");
  request.Header.Set("Authorization", "Bearer t");
  request.Body = "{\"k\":1}";
  auto dump = DumpRequestOut(request);
  ASSERT_TRUE(dump.ok());
  EXPECT_EQ(*dump,
            "POST /a/b?x=1 HTTP/1.1\r\nHost: 127.0.0.1:9\r\nContent-Length: 7\r\n"
            "Authorization: Bearer t\r\nX-Auth-Refresh-Token: r\r\n\r\n");
  request.URL = "not a url";
  EXPECT_FALSE(DumpRequestOut(request).ok());
}

TEST(UnixTime, JSON) {
  struct Case {
    std::string json;
    bool ok;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"null", true, 0},
      {"1600000000", true, 1600000000},
      {"-5", true, -5},
      {"1.5", false, 0},
      {"\"10\"", false, 0},
      {"true", false, 0},
      {"[1]", false, 0},
      {"1e3", false, 0},
      {"99999999999999", false, 0},
  };
  for (const Case& c : cases) {
    UnixTime time(std::chrono::system_clock::time_point(std::chrono::seconds(42)));
    Error err = FromJSON(nlohmann::json::parse(c.json), time);
    EXPECT_EQ(!err, c.ok) << c.json << " " << err.Message();
    if (c.ok) {
      EXPECT_EQ(time.Seconds(), c.seconds) << c.json;
    }
  }
  UnixTime tenish(std::chrono::system_clock::time_point(std::chrono::milliseconds(10900)));
  EXPECT_EQ(nlohmann::ordered_json(tenish).dump(), "10");
  UnixTime before(std::chrono::system_clock::time_point(std::chrono::milliseconds(-500)));
  EXPECT_EQ(nlohmann::json(before).dump(), "-1");
}

}  // namespace
}  // namespace sdk::rest
