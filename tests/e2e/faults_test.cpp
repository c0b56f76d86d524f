// Faults between the plug-in and the services, each met by the whole process:
// a certificate nobody vouches for, a service or identity provider that falls
// silent, a connection reset in the middle of a reply, and two plug-ins
// refreshing one expired token at the same time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/test_server.h"
#include "tests/e2e/plugin_host.h"
#include "tests/e2e/process.h"
#include "tools/standin-cloud/standin_cloud.h"

namespace e2e {
namespace {

using sdk::rest::testing::RawServer;
using sdk::rest::testing::TestServer;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;

constexpr const char* kRefreshSecret = "REFRESH-SECRET-VALUE";
constexpr const char* kIncident =
    "\n\nIncident ID: [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\n\n";

std::string Jwt(std::int64_t expiresIn) {
  nlohmann::json claims = {{"iam_id", "NVID-demo"},
                           {"sub", "demo@example.com"},
                           {"iat", NowSeconds() - 3600},
                           {"exp", NowSeconds() + expiresIn},
                           {"account", {{"bss", "acct-1"}}}};
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(claims.dump()) + ".c2lnbmF0dXJl";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A home with a logged-in host file, and the plug-in started in it as the
// host starts it. The listing of the update check comes from a server of its
// own, so that only the service requests meet the fault under test.
class PluginHome {
 public:
  PluginHome() { listing_.Reply({200, R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])"}); }

  std::filesystem::path ConfigFile() const { return host_.ConfigFile(); }

  void WriteHostConfig(const std::string& accessToken, const std::string& iamEndpoint = "") {
    host_.WriteHostConfig(iamEndpoint, accessToken, kRefreshSecret);
  }

  ProcessResult Run(const std::string& serviceURL, const std::vector<std::string>& args,
                    std::vector<std::pair<std::string, std::string>> extraEnv = {}) const {
    extraEnv.insert(extraEnv.begin(), {"TARN_PLUGIN_REPO_ENDPOINT", listing_.URL()});
    return host_.Run(serviceURL, "nv logging config", args, "", extraEnv);
  }

 private:
  PluginHost host_;
  TestServer listing_;
};

struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  std::string method;
  std::string path;  // below the versioned base URL
  int attempts;      // connections the fault should see
};

const CommandCase kRead = {
    "list (GET)", {"list", "--cluster", "c1"}, "Get", "/norvane/logging/getConfigs?cluster=c1", 3};
const CommandCase kChange = {"create (POST)",
                             {"create", "--cluster", "c1", "--instance", "i1"},
                             "Post",
                             "/norvane/logging/createConfig",
                             1};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The text as a regular expression that matches exactly it.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A relay in front of a server that keeps every byte the client sent, so a
// test can see what went over the wire before any encryption took hold.
class CaptureRelay {
 public:
  explicit CaptureRelay(int upstreamPort)
      : server_(
            [this, upstreamPort](int client, RawServer& server) { Relay(client, upstreamPort, server); }) {}

  std::string URL() const { return server_.URL(); }
  int Connections() const { return server_.Connections(); }
  std::string Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  void Relay(int client, int upstreamPort, RawServer& server) {
    server.Relay(client, upstreamPort, [this](const char* data, std::size_t size) {
      std::lock_guard lock(mutex_);
      sent_.append(data, size);
    });
  }

  mutable std::mutex mutex_;
  std::string sent_;
  RawServer server_;  // last: its thread uses the members above
};

// The stand-in cloud on a thread of this process.
class Cloud {
 public:
  explicit Cloud(tools::standin::StandinOptions options) : cloud_(std::move(options)) {
    bound_ = cloud_.Bind();
    if (bound_.empty()) thread_ = std::thread([this] { cloud_.Run(); });
    while (bound_.empty() && !cloud_.running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Cloud() {
    cloud_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  const std::string& BindFailure() const { return bound_; }
  tools::standin::StandinCloud* operator->() { return &cloud_; }

 private:
  tools::standin::StandinCloud cloud_;
  std::string bound_;
  std::thread thread_;
};

TEST(FaultsTest, ServiceWithASelfSignedCertificateIsRefusedBeforeAnyTokenIsSent) {
  tools::standin::StandinOptions options;
  options.tls = true;
  Cloud cloud(options);
  ASSERT_EQ(cloud.BindFailure(), "");
  ASSERT_THAT(cloud->BaseURL(), StartsWith("https://"));
  CaptureRelay relay(cloud->port());
  const std::string base = "https://127.0.0.1:" + relay.URL().substr(relay.URL().rfind(':') + 1);
  const std::string jwt = Jwt(3600);

  for (const CommandCase& c : {kRead, kChange}) {
    SCOPED_TRACE(c.name);
    PluginHome home;
    home.WriteHostConfig(jwt);
    int before = relay.Connections();
    ProcessResult result = home.Run(base, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, Not(HasSubstr("OK")));
    std::string url = base + "/global/v2" + c.path;
    EXPECT_THAT(result.err,
                MatchesRegex("FAILED\nRequest failed to complete:\n" + Literal(c.method + " " + Quoted(url)) +
                             ": server certificate refused: SSL certificate problem: self[- ]signed certificate" +
                             kIncident));
    // A failed handshake is a failed connection, so a read tries again.
    EXPECT_EQ(relay.Connections() - before, c.attempts);
  }

  // Only TLS handshakes went over the wire: no request line, no header, no token.
  std::string sent = relay.Sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], '\x16');  // a TLS handshake record
  for (const std::string& secret : {jwt, std::string(kRefreshSecret), std::string("Authorization"),
                                    std::string("norvane"), std::string("HTTP/1.1")}) {
    EXPECT_EQ(sent.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(cloud->RequestsReceived(), 0u);
}

// The service sends the request on to another server, over plain HTTP: what
// the request carries (the tokens, an agent key in the body, logged in or
// not) stays with the service, the command fails naming where the redirect
// pointed, and a read is not tried again.
TEST(FaultsTest, RedirectToAnotherServerIsRefusedWhateverTheRequestCarries) {
  TestServer elsewhere;
  elsewhere.Reply({200, "[]"});
  int status = 307;
  TestServer service;
  service.Handle([&](const httplib::Request& request, httplib::Response& response) {
    response.set_redirect(elsewhere.URL() + request.target, status);
  });
  const std::string base = service.URL() + "/global/v2/norvane/";
  struct Case {
    std::string name;
    bool loggedIn;
    int status;
    std::string ns;
    std::vector<std::string> args;
    std::string method, path;
  } cases[] = {
      {"list", true, 307, "nv logging config", {"list", "--cluster", "c1"}, "Get", "logging/getConfigs?cluster=c1"},
      {"create with an ingestion key, logged out", false, 307, "nv logging config",
       {"create", "--cluster", "c1", "--instance", "i1", "--logdna-ingestion-key", "K-SECRET"}, "Post",
       "logging/createConfig"},
      {"create with an access key, logged out", false, 308, "nv monitoring config",
       {"create", "--cluster", "c1", "--instance", "i1", "--sysdig-access-key", "K-SECRET"}, "Post",
       "monitoring/createConfig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status = c.status;
    PluginHost home;
    if (c.loggedIn) {
      home.WriteHostConfig("", Jwt(3600), kRefreshSecret);
    } else {
      // What "skyrun logout" leaves: no token, no refresh token, no account.
      std::ofstream(home.ConfigFile()) << R"({"IAMToken":"","IAMRefreshToken":"","Account":{"GUID":""}})";
    }
    std::size_t before = service.Requests().size();
    ProcessResult result = home.Run(service.URL(), c.ns, c.args, "", {{"TARN_PLUGIN_REPO_ENDPOINT", "http://127.0.0.1:1"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\n" + c.method + " " +
                                         Literal(Quoted(base + c.path)) + ": redirect to " +
                                         Literal(elsewhere.URL() + "/global/v2/norvane/" + c.path) +
                                         " refused: it leaves the server the request was sent to" + kIncident));
    EXPECT_THAT(result.out, Not(HasSubstr("OK")));
    EXPECT_EQ(service.Requests().size() - before, 1u);
  }
  EXPECT_TRUE(elsewhere.Requests().empty());
}

// A reply whose header is past the limit is named, and a read is not sent
// again: it would meet the same header.
TEST(FaultsTest, ReplyHeaderTooLargeIsNamedAndNotTriedAgain) {
  RawServer server([](int fd, RawServer&) {
    RawServer::ReadRequest(fd);
    RawServer::Write(fd, "HTTP/1.1 200 OK\r\nSet-Cookie: s=" + std::string(1 << 20, 'c') +
                             "\r\nContent-Length: 2\r\n\r\n[]");
  });
  PluginHome home;
  home.WriteHostConfig(Jwt(3600));
  ProcessResult result = home.Run(server.URL(), kRead.args);
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\nGet " +
                                       Literal(Quoted(server.URL() + "/global/v2" + kRead.path)) +
                                       ": the reply's header is too large" + kIncident));
  EXPECT_EQ(server.Connections(), 1);
}

// A refresh that fails on the way, or is answered by anything but the
// identity provider's own refusal, is a failed request with its cause: a new
// login would not mend it. The stored login stays, and no service request is
// sent. The refusal itself still asks for a login.
TEST(FaultsTest, RefreshThatIsNotRefusedIsAFailedRequestWithItsCause) {
  const std::string gzipped(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\x4c\x4e\x4e\x2d\x2e\x8e\x2f\xc9\xcf\x4e\xcd\x53\xb2\x52"
      "\xaa\x50\xd2\x51\x2a\x4a\x4d\x2b\x4a\x2d\xce\x80\x8b\x55\x02\xc5\xc0\xec\xf8\x92\xca\x82\x54\xa0\x80\x53\x6a"
      "\x62\x51\x6a\x91\x52\x2d\x00\xdf\x54\x4a\x5a\x3e\x00\x00\x00",
      69);
  auto Head = [](const std::string& status, const std::string& headers) {
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n";
  };
  auto Json = [&Head](const std::string& status, const std::string& body) {
    return Head(status, "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
           body;
  };
  const std::string kLogin = "FAILED\nLogin token is expired. Please update tokens using 'skyrun login' and try again\n\n";
  struct Case {
    std::string name;
    std::function<void(int fd, RawServer& server)> reply;
    std::string err;  // a regular expression
  } cases[] = {
      {"a head, then silence",
       [&](int fd, RawServer& server) {
         RawServer::Write(fd, Head("200 OK", "Content-Length: 100\r\n"));
         server.Hold(fd, std::chrono::seconds(20));
       },
       "Request failed to complete:\nError reading response: .+"},
      {"a reply that trickles",
       [&](int fd, RawServer& server) {
         RawServer::Write(fd, Head("200 OK", "Content-Length: 1000\r\n"));
         for (int i = 0; i < 100 && !server.Stopping(); ++i) {
           RawServer::Write(fd, " ");
           std::this_thread::sleep_for(std::chrono::milliseconds(200));
         }
       },
       "Request failed to complete:\nError reading response: .+"},
      {"a connection cut in the body",
       [&](int fd, RawServer&) { RawServer::Write(fd, Head("200 OK", "Content-Length: 100\r\n") + R"({"access)"); },
       "Request failed to complete:\nError reading response: .+"},
      {"broken chunked framing",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Head("200 OK", "Transfer-Encoding: chunked\r\n") + "zz\r\n{}\r\n0\r\n\r\n");
       },
       "Request failed to complete:\n.+"},
      {"a gzip body nobody asked for",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Head("200 OK", "Content-Encoding: gzip\r\nContent-Length: 69\r\n") + gzipped);
       },
       "Request failed to complete:\nUnexpected response from server\\. Status code: 200; body: \"\\\\x1f.+"},
      {"a portal page",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Head("200 OK", "Content-Type: text/html\r\nContent-Length: 13\r\n") + "<html></html>");
       },
       "Request failed to complete:\nUnexpected response from server\\. Status code: 200; body: \"<html></html>\""},
      {"429",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Json("429 Too Many Requests", R"({"errorCode":"VEXANIM0429E","errorMessage":"Slow down."})"));
       },
       "Request failed to complete:\nRemote server error\\. Status code: 429, error code: VEXANIM0429E, message: Slow "
       "down\\."},
      {"503 with a maintenance body",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Json("503 Service Unavailable",
                                   R"({"errorCode":"VEXANIM0503E","errorMessage":"Down for maintenance."})"));
       },
       "Request failed to complete:\nRemote server error\\. Status code: 503, error code: VEXANIM0503E, message: "
       "Down for maintenance\\."},
      {"a redirect to another origin",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Head("307 Temporary Redirect",
                                   "Location: http://127.0.0.1:1/identity/token\r\nContent-Length: 0\r\n"));
       },
       "Request failed to complete:\nPost \"http://127\\.0\\.0\\.1:[0-9]+/identity/token\": redirect to "
       "http://127\\.0\\.0\\.1:1/identity/token refused: it leaves the server the request was sent to"},
      {"the provider's refusal",
       [&](int fd, RawServer&) {
         RawServer::Write(fd, Json("400 Bad Request",
                                   R"({"errorCode":"VEXANIM0408E","errorMessage":"The refresh token has expired."})"));
       },
       Literal(kLogin)},
  };
  TestServer service;
  service.Reply({200, "[]"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer identity([&c](int fd, RawServer& server) {
      RawServer::ReadRequest(fd);
      c.reply(fd, server);
    });
    PluginHome home;
    home.WriteHostConfig(Jwt(-60), identity.URL());
    const std::string stored = ReadFile(home.ConfigFile());
    ProcessResult result = home.Run(service.URL(), kRead.args);
    EXPECT_EQ(result.status, 1);
    if (c.err == Literal(kLogin)) {
      EXPECT_EQ(result.err, kLogin);
    } else {
      EXPECT_THAT(result.err, MatchesRegex("FAILED\n" + c.err + "\n\n"));
    }
    EXPECT_EQ(identity.Connections(), 1);
    EXPECT_EQ(ReadFile(home.ConfigFile()), stored);
  }
  EXPECT_TRUE(service.Requests().empty());
}

// A server that falls silent before its reply, or in the middle of its body.
TEST(FaultsTest, ServerThatFallsSilentIsCutOffByTheResourceTimeout) {
  struct SilenceCase {
    std::string name;
    std::string partialReply;  // written before the silence
  } silences[] = {
      {"before the reply", ""},
      {"inside the body",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n[{\"in"},
  };
  for (const SilenceCase& s : silences) {
    RawServer silent([&s](int fd, RawServer& server) {
      RawServer::ReadRequest(fd);
      RawServer::Write(fd, s.partialReply);
      server.Hold(fd);
    });
    for (const CommandCase& c : {kRead, kChange}) {
      SCOPED_TRACE(s.name + ", " + c.name);
      PluginHome home;
      home.WriteHostConfig(Jwt(3600));
      int before = silent.Connections();
      auto start = Clock::now();
      ProcessResult result = home.Run(silent.URL(), c.args, {{"ZEPHRA_DROM_TIMEOUT", "1"}});
      double elapsed = Seconds(Clock::now() - start);
      EXPECT_EQ(silent.Connections() - before, c.attempts);
      // Each attempt waits its one second; the default of 30 would take far
      // longer, and the server holds on for a minute.
      EXPECT_GE(elapsed, 0.95 * c.attempts);
      EXPECT_LT(elapsed, 20.0);
      if (s.partialReply.empty()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\nUnable to connect to " +
                                             Literal(silent.URL() + "/global/v2" + c.path) + kIncident));
      } else if (c.method == "Get") {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\nError reading response: "
                                             "timeout awaiting more of the response body" +
                                             std::string(kIncident)));
      } else {
        // The service took the change when it sent its 2xx head.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Creating configuration...\nOK\n");
      }
    }
  }
}

// The token refresh before a request meets the same silence; it keeps the
// limit that the update check put on the process's HTTP client.
TEST(FaultsTest, IdentityProviderThatNeverAnswersEndsTheCommand) {
  RawServer silent([](int fd, RawServer& server) {
    RawServer::ReadRequest(fd);
    server.Hold(fd);
  });
  TestServer service;
  PluginHome home;
  home.WriteHostConfig(Jwt(-60), silent.URL());
  auto start = Clock::now();
  ProcessResult result = home.Run(service.URL(), kRead.args, {{"ZEPHRA_DROM_TIMEOUT", "1"}});
  double elapsed = Seconds(Clock::now() - start);
  EXPECT_EQ(result.status, 1);
  // No answer is a failed connection, not a refused login.
  EXPECT_EQ(result.err, "FAILED\nRequest failed to complete:\nUnable to connect to " + silent.URL() + "/identity/token\n\n");
  EXPECT_EQ(silent.Connections(), 1);
  EXPECT_TRUE(service.Requests().empty());
  EXPECT_LT(elapsed, 20.0);  // the server holds on for a minute
}

// Ends the connection with a reset rather than an orderly close.
void Reset(int fd) {
  linger abort{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

TEST(FaultsTest, ConnectionResetMidReplyRetriesAReadButNeverRepeatsAChange) {
  struct ResetCase {
    std::string name;
    std::string partialReply;  // written before the reset
  } cases[] = {
      {"before the reply", ""},
      {"inside the head", "HTTP/1.1 200 OK\r\nContent-Type: applic"},
      {"inside the body",
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
       "200\r\n\r\n[{\"instanceName\":\"lo"},
  };
  for (const ResetCase& r : cases) {
    RawServer server([&r](int fd, RawServer&) {
      if (RawServer::ReadRequest(fd).empty()) return;
      RawServer::Write(fd, r.partialReply);
      Reset(fd);
    });
    for (const CommandCase& c : {kRead, kChange}) {
      SCOPED_TRACE(r.name + ", " + c.name);
      PluginHome home;
      home.WriteHostConfig(Jwt(3600));
      int before = server.Connections();
      ProcessResult result = home.Run(server.URL(), c.args);
      EXPECT_EQ(server.Connections() - before, c.attempts);
      // A change whose 2xx head got through before the reset has been made;
      // whether the head wins that race is up to the network, so only the
      // single attempt is certain then.
      bool headSent = r.partialReply.find("\r\n\r\n") != std::string::npos;
      if (c.method == "Get" || !headSent) {
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err,
                    MatchesRegex("FAILED\nRequest failed to complete:\n[^\n]+" + std::string(kIncident)));
      }
    }
  }
}

nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in, nullptr, false);
}

nlohmann::json PayloadOf(const std::string& token) {
  std::size_t first = token.find('.'), last = token.rfind('.');
  std::string payload = token.substr(first + 1, last - first - 1);
  std::string text;
  unsigned value = 0;
  int bits = 0;
  for (char c : payload) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const char* at = std::strchr(alphabet, c);
    if (at == nullptr || c == '\0') return nlohmann::json();
    value = (value << 6) | static_cast<unsigned>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      text += static_cast<char>((value >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  }
  return nlohmann::json::parse(text, nullptr, false);
}

TEST(FaultsTest, TwoPluginsRefreshingOneExpiredTokenLeaveOneWholePair) {
  tools::standin::StandinOptions options;
  Cloud cloud(options);
  ASSERT_EQ(cloud.BindFailure(), "");
  httplib::Client identity("127.0.0.1", cloud->port());

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A login's refresh token beside an access token that ran out a minute ago.
    httplib::Headers basic = {httplib::make_basic_authentication_header("sr", "sr")};
    auto login = identity.Post("/identity/token", basic,
                               httplib::Params{{"grant_type", "password"},
                                               {"username", "demo@example.com"},
                                               {"password", "pw"},
                                               {"response_type", "cloud_iam"}});
    ASSERT_TRUE(login && login->status == 200);
    const std::string loginRefresh = nlohmann::json::parse(login->body)["refresh_token"];

    PluginHome home;
    nlohmann::ordered_json config = {{"APIEndpoint", "https://api.tamsor.example"},
                                     {"Region", "tm-east"},
                                     {"IAMEndpoint", cloud->BaseURL()},
                                     {"IAMToken", "Bearer " + Jwt(-60)},
                                     {"IAMRefreshToken", loginRefresh},
                                     {"Account", {{"GUID", "acct-1"}, {"Name", "Demo"}, {"Owner", "demo"}}},
                                     {"HostOnlySetting", {{"kept", true}, {"list", {1, 2, 3}}}},
                                     {"SDKVersion", "0.4.0"}};
    std::ofstream(home.ConfigFile()) << config.dump(2);
    nlohmann::json before = ReadJson(home.ConfigFile());

    auto run = [&] { return home.Run(cloud->BaseURL(), {"list", "--cluster", "demo"}); };
    auto first = std::async(std::launch::async, run);
    auto second = std::async(std::launch::async, run);
    for (ProcessResult result : {first.get(), second.get()}) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_THAT(result.out, HasSubstr("\nOK\n"));
    }

    nlohmann::json after = ReadJson(home.ConfigFile());
    ASSERT_TRUE(after.is_object()) << "the host file does not decode";
    nlohmann::json othersBefore = before, othersAfter = after;
    for (const char* key : {"IAMToken", "IAMRefreshToken"}) {
      othersBefore.erase(key);
      othersAfter.erase(key);
    }
    EXPECT_EQ(othersAfter, othersBefore);

    // A pair that a refresh issued, both halves from the same refresh.
    const std::string access = after.value("IAMToken", "");
    const std::string refresh = after.value("IAMRefreshToken", "");
    ASSERT_THAT(access, StartsWith("Bearer "));
    nlohmann::json claims = PayloadOf(access.substr(7));
    EXPECT_EQ(claims.value("grant_type", ""), "refresh_token");
    EXPECT_NE(refresh, loginRefresh);
    EXPECT_EQ(cloud->AccessTokenIdIssuedWith(refresh), claims.value("jti", "")) << "a mixed pair";
  }
}

}  // namespace
}  // namespace e2e
