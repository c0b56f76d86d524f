// The plug-in behind an HTTP proxy and against HTTPS services whose
// certificate is trusted through SSL_CERT_FILE or SSL_CERT_DIR: a real
// tinyproxy in front of the stand-in cloud, tinyproxy and small scripted
// proxies in front of scripted services, a proxy that speaks TLS (stunnel in
// front of tinyproxy), NO_PROXY, and proxy credentials kept out of every text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "tests/support/test_server.h"
#include "tests/e2e/background_process.h"
#include "tests/e2e/plugin_host.h"
#include "tests/e2e/process.h"
#include "tools/standin-cloud/tls.h"

namespace e2e {
namespace {

using sdk::rest::testing::RawServer;
using sdk::rest::testing::RecordedRequest;
using sdk::rest::testing::TestServer;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::filesystem::path kTinyproxy = "/usr/bin/tinyproxy";
const std::filesystem::path kStunnel = "/usr/bin/stunnel4";
const std::filesystem::path kStandin = NV_BIN_DIR "/standin-cloud";
constexpr const char* kRefreshSecret = "REFRESH-SECRET-VALUE";
constexpr const char* kIncident =
    "\n\nIncident ID: [0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\n\n";
constexpr const char* kListing = R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])";
constexpr const char* kLoginMessage =
    "FAILED\nLogin token is expired. Please update tokens using 'skyrun login' and try again\n\n";

std::string Token(std::int64_t expiresIn) {
  return Jwt({{"iam_id", "tamsor-id-demo"},
              {"sub", "demo@example.com"},
              {"iat", NowSeconds() - 3600},
              {"exp", NowSeconds() + expiresIn},
              {"account", {{"bss", "acct-1"}}}});
}

// The text as a regular expression that matches exactly it.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

int PortOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

// Incident identifiers differ from run to run; what is around them must not.
std::string WithoutIncidents(const std::string& text) {
  static const std::regex incident("Incident ID: [^\n]*");
  return std::regex_replace(text, incident, "Incident ID: <id>");
}

// tinyproxy on a loopback port with a configuration file of its own.
class Tinyproxy {
 public:
  struct Settings {
    std::vector<int> connectPorts;  // ports CONNECT may reach
    std::string basicAuth;          // "user password", or empty
  };

  explicit Tinyproxy(const Settings& settings) {
    EXPECT_TRUE(std::filesystem::exists(kTinyproxy)) << kTinyproxy << " is missing; scripts/deps installs it";
    // The port is picked free, then taken by tinyproxy: another process may
    // win it in between, so a start that fails is tried again on another.
    for (int tries = 0; tries < 5 && port_ == 0; ++tries) {
      int port = FreePort();
      std::filesystem::path conf = dir_.path() / ("tinyproxy-" + std::to_string(tries) + ".conf");
      std::ofstream out(conf);
      out << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nLogLevel Connect\n"
          << "Allow 127.0.0.1\nDisableViaHeader Yes\n";
      for (int allowed : settings.connectPorts) out << "ConnectPort " << allowed << "\n";
      if (!settings.basicAuth.empty()) out << "BasicAuth " << settings.basicAuth << "\n";
      out.close();
      auto process =
          std::make_unique<BackgroundProcess>(kTinyproxy, std::vector<std::string>{"-d", "-c", conf.string()},
                                              Environment::Minimal(), dir_.path() / "tinyproxy.log");
      if (WaitForListener(port, std::chrono::seconds(5)) && process->Running()) {
        port_ = port;
        process_ = std::move(process);
      }
    }
    EXPECT_NE(port_, 0) << "tinyproxy did not start:\n" << Log();
  }

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  std::string Log() const { return ReadFile(dir_.path() / "tinyproxy.log"); }
  // CONNECT requests the proxy took to the port.
  int Tunnels(int port) const {
    std::string log = Log();
    int count = 0;
    std::string needle = "CONNECT 127.0.0.1:" + std::to_string(port) + " ";
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
    return count;
  }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

// A proxy that speaks TLS: stunnel on a loopback port with a certificate made
// for the test, handing the decrypted stream to a tinyproxy behind it.
class TlsProxy {
 public:
  explicit TlsProxy(const std::vector<int>& connectPorts) : inner_({connectPorts, ""}) {
    EXPECT_TRUE(std::filesystem::exists(kStunnel)) << kStunnel << " is missing; scripts/deps installs it";
    auto made = tools::standin::MakeSelfSignedCredentials();
    credentials_ = std::move(std::get<tools::standin::TlsCredentials>(made));
    std::ofstream(Certificate()) << credentials_.certificatePem;
    {
      std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
      PEM_write_bio_PrivateKey(bio.get(), credentials_.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      char* data = nullptr;
      long size = BIO_get_mem_data(bio.get(), &data);
      std::ofstream key(dir_.path() / "proxy.key");
      key.write(data, size);
    }
    std::filesystem::permissions(dir_.path() / "proxy.key", std::filesystem::perms::owner_read);
    for (int tries = 0; tries < 5 && port_ == 0; ++tries) {
      int port = FreePort();
      std::filesystem::path conf = dir_.path() / ("stunnel-" + std::to_string(tries) + ".conf");
      std::ofstream out(conf);
      out << "foreground = yes\npid =\ndebug = notice\n[proxy]\naccept = 127.0.0.1:" << port
          << "\nconnect = 127.0.0.1:" << inner_.Port() << "\ncert = " << Certificate()
          << "\nkey = " << (dir_.path() / "proxy.key").string() << "\n";
      out.close();
      auto process = std::make_unique<BackgroundProcess>(kStunnel, std::vector<std::string>{conf.string()},
                                                         Environment::Minimal(), dir_.path() / "stunnel.log");
      if (WaitForListener(port, std::chrono::seconds(5)) && process->Running()) {
        port_ = port;
        process_ = std::move(process);
      }
    }
    EXPECT_NE(port_, 0) << "stunnel did not start:\n" << ReadFile(dir_.path() / "stunnel.log");
  }

  std::string URL() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string Certificate() const { return (dir_.path() / "proxy.pem").string(); }
  X509* X509Certificate() const { return credentials_.certificate.get(); }
  const Tinyproxy& Inner() const { return inner_; }

 private:
  TempDir dir_;
  Tinyproxy inner_;
  tools::standin::TlsCredentials credentials_;
  int port_ = 0;
  std::unique_ptr<BackgroundProcess> process_;
};

// The stand-in cloud as its own process over HTTPS, its fresh certificate
// written to a file, with a user logged in at it.
class StandinProcess {
 public:
  StandinProcess() {
    std::filesystem::path certificate = dir_.path() / "standin.pem";
    process_ = std::make_unique<BackgroundProcess>(
        kStandin, std::vector<std::string>{"--tls", "--cert-out", certificate.string(), "--seed"},
        Environment::Minimal(), dir_.path() / "standin.log");
    EXPECT_TRUE(process_->WaitForOutput("listening on ")) << process_->Output();
    std::string output = process_->Output();
    if (std::size_t at = output.find("listening on "); at != std::string::npos) {
      url_ = output.substr(at + 13, output.find('\n', at) - at - 13);
    }
    certificate_ = certificate;
    // The certificate is complete once the address is printed.
    EXPECT_THAT(ReadFile(certificate_), HasSubstr("-----END CERTIFICATE-----"));

    httplib::SSLClient identity("127.0.0.1", PortOf(url_));
    identity.set_ca_cert_path(certificate_.c_str());
    identity.enable_server_certificate_verification(true);
    httplib::Headers basic = {httplib::make_basic_authentication_header("sr", "sr")};
    auto login = identity.Post("/identity/token", basic,
                               httplib::Params{{"grant_type", "password"},
                                               {"username", "demo@example.com"},
                                               {"password", "pw"},
                                               {"response_type", "cloud_iam"}});
    EXPECT_TRUE(login && login->status == 200) << (login ? login->body : httplib::to_string(login.error()));
    if (login && login->status == 200) {
      auto tokens = nlohmann::json::parse(login->body);
      accessToken_ = tokens.value("access_token", "");
      refreshToken_ = tokens.value("refresh_token", "");
    }
  }

  const std::string& URL() const { return url_; }
  int Port() const { return PortOf(url_); }
  const std::filesystem::path& Certificate() const { return certificate_; }
  const std::string& AccessToken() const { return accessToken_; }
  const std::string& RefreshToken() const { return refreshToken_; }
  // One line per request the stand-in answered.
  std::string Log() const { return process_->Output(); }

 private:
  TempDir dir_;
  std::unique_ptr<BackgroundProcess> process_;
  std::string url_;
  std::filesystem::path certificate_;
  std::string accessToken_, refreshToken_;
};

// A scripted HTTPS service with a certificate made for the test; it answers
// the update check's listing itself.
class TlsService {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TlsService() {
    auto made = tools::standin::MakeSelfSignedCredentials();
    credentials_ = std::move(std::get<tools::standin::TlsCredentials>(made));
    std::ofstream(certificate_.path() / "service.pem") << credentials_.certificatePem;
    server_ = std::make_unique<httplib::SSLServer>(credentials_.certificate.get(), credentials_.key.get());
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/vexa/list/norvane-service")
        return response.set_content(kListing, "application/json");
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        RecordedRequest recorded{request.method, request.target, request.body, {}, request.remote_port};
        for (const auto& [key, value] : request.headers) recorded.headers.emplace_back(key, value);
        requests_.push_back(std::move(recorded));
        handler = handler_;
      }
      if (handler) handler(request, response);
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TlsService() {
    server_->stop();
    thread_.join();
  }

  std::string URL() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  std::string Certificate() const { return (certificate_.path() / "service.pem").string(); }
  X509* X509Certificate() const { return credentials_.certificate.get(); }
  void Handle(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  void Reply(int status, std::string body, std::string type = "application/json") {
    Handle([=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, type);
    });
  }
  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  TempDir certificate_;
  tools::standin::TlsCredentials credentials_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
};

// A proxy that answers CONNECT as scripted: with a status of its own, or with
// 200 and then a tunnel to the port, or with 200 and a closed connection.
class ScriptedProxy {
 public:
  enum class Mode { kRefuse, kTunnel, kAcceptAndClose };

  ScriptedProxy(Mode mode, int upstreamPort = 0, std::string refusal = "")
      : server_([this, mode, upstreamPort, refusal](int client, RawServer& server) {
          std::string head = RawServer::ReadRequest(client);
          {
            std::lock_guard lock(mutex_);
            heads_.push_back(head.substr(0, head.find("\r\n")));
          }
          if (mode == Mode::kRefuse) return RawServer::Write(client, refusal);
          RawServer::Write(client, "HTTP/1.1 200 Connection established\r\n\r\n");
          if (mode == Mode::kTunnel) server.Relay(client, upstreamPort);
        }) {}

  std::string URL() const { return server_.URL(); }
  // The request line of every request the proxy was sent.
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  RawServer server_;  // last: its thread uses the members above
};

struct CommandLine {
  std::string ns;
  std::vector<std::string> args;
};

// The plug-in run in the home against the service; the update check asks a
// plain-HTTP listing of its own, so that only the service's requests meet
// the proxy.
ProcessResult RunIn(const PluginHost& home, const std::string& serviceURL, const CommandLine& command,
                    Env env) {
  static TestServer* listing = [] {
    auto* server = new TestServer();
    server->Reply({200, kListing});
    return server;
  }();
  env.insert(env.begin(), {"TARN_PLUGIN_REPO_ENDPOINT", listing->URL()});
  return home.Run(serviceURL, command.ns, command.args, "", env);
}

const CommandLine kList = {"nv logging config", {"list", "--cluster", "c1"}};
const CommandLine kCreate = {"nv logging config", {"create", "--cluster", "c1", "--instance", "i1"}};

// Every command of both trees, in an order in which each finds what the one
// before it left; the last ones fail in the service.
std::vector<CommandLine> EveryCommand() {
  std::vector<CommandLine> commands;
  for (const auto& [tree, keyFlag] :
       {std::pair<std::string, std::string>{"logging", "--logdna-ingestion-key"},
        {"monitoring", "--sysdig-access-key"}}) {
    const std::string config = "nv " + tree + " config";
    commands.push_back({config, {"create", "--cluster", "demo", "--instance", "inst-a", keyFlag, "key-1"}});
    commands.push_back({config, {"list", "--cluster", "demo"}});
    commands.push_back({config, {"show", "--cluster", "demo", "--instance", "inst-a"}});
    commands.push_back({config,
                        {"replace", "--cluster", "demo", "--instance", "inst-a", "--new-instance", "inst-b",
                         keyFlag, "key-2", "--force"}});
    commands.push_back(
        {config + " enable", {"private-endpoint", "--cluster", "demo", "--instance", "inst-b", "-f"}});
    commands.push_back(
        {config + " enable", {"public-endpoint", "--cluster", "demo", "--instance", "inst-b", "-f"}});
    commands.push_back({config, {"ls", "--cluster", "demo"}});
    commands.push_back({config, {"delete", "--cluster", "demo", "--instance", "inst-b", "--force"}});
    commands.push_back({"nv " + tree + " agent", {"discover", "--cluster", "demo", "--instance", "inst-c"}});
    commands.push_back({config, {"show", "--cluster", "demo", "--instance", "inst-gone"}});
    commands.push_back({config, {"list", "--cluster", "no-such-cluster"}});
  }
  return commands;
}

TEST(ProxyTest, EveryCommandThroughTinyproxyPrintsWhatTheDirectRunPrints) {
  // One stand-in for the direct runs and one for the runs through the proxy,
  // so that both see the same sequence of changes.
  StandinProcess direct, proxied;
  Tinyproxy proxy({{proxied.Port()}, ""});
  PluginHost directHome, proxiedHome;
  directHome.WriteHostConfig(direct.URL(), direct.AccessToken(), direct.RefreshToken());
  proxiedHome.WriteHostConfig(proxied.URL(), proxied.AccessToken(), proxied.RefreshToken());

  int successes = 0;
  for (const CommandLine& c : EveryCommand()) {
    SCOPED_TRACE(c.ns + " " + c.args[0] + " " + c.args.back());
    ProcessResult want =
        directHome.Run(direct.URL(), c.ns, c.args, "", {{"SSL_CERT_FILE", direct.Certificate().string()}});
    ProcessResult got =
        proxiedHome.Run(proxied.URL(), c.ns, c.args, "",
                        {{"https_proxy", proxy.URL()}, {"SSL_CERT_FILE", proxied.Certificate().string()}});
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(WithoutIncidents(got.err), WithoutIncidents(want.err));
    EXPECT_EQ(got.status, want.status);
    EXPECT_THAT(want.err, Not(HasSubstr("Request failed to complete")));
    if (want.status == 0) ++successes;
  }
  // Each tree's nine changes and reads went through; the two reads of what
  // is not there failed in the service.
  EXPECT_EQ(successes, 18);
  // Every request of the proxied runs went through the tunnel, none of the
  // direct ones did.
  EXPECT_GE(proxy.Tunnels(proxied.Port()), 22);
  EXPECT_EQ(proxy.Tunnels(direct.Port()), 0);
}

// Through a tunnel the status, the body and the redirects are the service's.
TEST(ProxyTest, ServiceRepliesBehindTheTunnelAreTheServices) {
  TestServer elsewhere;
  elsewhere.Reply({200, "[]"});
  TlsService service;
  Tinyproxy proxy({{service.Port()}, ""});
  struct Case {
    std::string name;
    CommandLine command;
    int status;
    std::string body;
    std::string location;  // a redirect's target
    std::string wantOut;
    std::string wantErr;
    std::size_t wantRequests;
  } cases[] = {
      {"create answered 500", kCreate, 500,
       R"({"incidentID":"inc-500","code":"E500","description":"The service failed."})", "",
       "Creating configuration...\n", "FAILED\nThe service failed. (E500)\n\nIncident ID: inc-500\n\n", 1},
      {"create answered 400", kCreate, 400,
       R"({"incidentID":"inc-400","code":"E400","description":"Bad request."})", "",
       "Creating configuration...\n", "FAILED\nBad request. (E400)\n\nIncident ID: inc-400\n\n", 1},
      {"list answered 404", kList, 404, "", "", "Listing configurations...\n\n",
       "FAILED\nError response from server. Status code: 404; message: \n\n", 1},
      {"list answered 503 three times", kList, 503, "<html>busy</html>", "", "Listing configurations...\n\n",
       "FAILED\nError response from server. Status code: 503\n\n", 3},
      {"list redirected to another host", kList, 302, "", elsewhere.URL() + "/x",
       "Listing configurations...\n\n", "redirect to " + elsewhere.URL() + "/x refused", 1},
      {"list answered", kList, 200, "[]", "",
       "Listing configurations...\n\nOK\nNo configurations were found.\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Handle([&c](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      if (!c.location.empty()) response.set_header("Location", c.location);
      if (!c.body.empty()) {
        response.set_content(c.body, c.body[0] == '<' ? "text/html" : "application/json");
      }
    });
    std::size_t before = service.Requests().size();
    PluginHost home;
    home.WriteHostConfig("", Token(3600), kRefreshSecret);
    ProcessResult result = RunIn(home, service.URL(), c.command,
                                 {{"https_proxy", proxy.URL()}, {"SSL_CERT_FILE", service.Certificate()}});
    EXPECT_EQ(result.out, c.wantOut);
    if (c.location.empty()) {
      EXPECT_EQ(result.err, c.wantErr);
    } else {
      EXPECT_THAT(result.err, HasSubstr(c.wantErr));
    }
    EXPECT_EQ(result.status, c.wantErr.empty() ? 0 : 1);
    EXPECT_EQ(service.Requests().size() - before, c.wantRequests);
  }
  // The tokens never left for the other host.
  EXPECT_TRUE(elsewhere.Requests().empty());
}

// A refresh that the identity provider does not grant, through the proxy or
// not, leaves the stored login alone and sends nothing to the service.
TEST(ProxyTest, RefreshNotGrantedKeepsTheStoredLogin) {
  TlsService identity;
  Tinyproxy proxy({{identity.Port()}, ""});
  TestServer service;
  service.Reply({200, "[]"});
  struct Case {
    std::string name;
    int status;
    std::string body;
    bool throughProxy;
  } cases[] = {
      {"400 through the proxy", 400,
       R"({"errorCode":"VEXANIM0407E","errorMessage":"The refresh token is invalid."})", true},
      {"200 without an access token through the proxy", 200, R"({"refresh_token":"","token_type":"Bearer"})",
       true},
      {"200 with an empty object", 200, "{}", false},
      {"200 with an IAM error body", 200, R"({"errorCode":"VEXANIM0407E","errorMessage":"nope"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    identity.Reply(c.status, c.body);
    PluginHost home;
    const std::string stored = home.WriteHostConfig(identity.URL(), Token(-60), kRefreshSecret);
    Env env = {{"SSL_CERT_FILE", identity.Certificate()}};
    if (c.throughProxy) env.emplace_back("https_proxy", proxy.URL());
    std::size_t before = identity.Requests().size();
    ProcessResult result = RunIn(home, service.URL(), kList, env);
    EXPECT_EQ(result.err, kLoginMessage);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(home.ConfigFile()), stored);
    EXPECT_EQ(identity.Requests().size() - before, 1u);
  }
  EXPECT_TRUE(service.Requests().empty());
}

// A proxy that does not open the tunnel, or opens it and hangs up, is a
// failed connection: the service's status never stands in for it.
TEST(ProxyTest, TunnelThatIsNotOpenedIsAFailedConnection) {
  TlsService service;
  service.Reply(200, "[]");
  Tinyproxy wrongPort({{443}, ""});
  Tinyproxy needsCredentials({{service.Port()}, "nvuser nvsecret"});
  ScriptedProxy unavailable(ScriptedProxy::Mode::kRefuse, 0,
                            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 5\r\n\r\nbusy\n");
  ScriptedProxy hangsUp(ScriptedProxy::Mode::kAcceptAndClose);
  struct Case {
    std::string name;
    std::string proxyURL;
    std::string cause;  // a regular expression
  } cases[] = {
      {"tinyproxy refusing the port", wrongPort.URL(),
       "proxy refused the connection: CONNECT tunnel failed, response 403"},
      {"tinyproxy wanting credentials", needsCredentials.URL(),
       "proxy refused the connection: CONNECT tunnel failed, response 407"},
      {"a proxy answering 503", unavailable.URL(),
       "proxy refused the connection: CONNECT tunnel failed, response 503"},
      {"a proxy answering 200 and hanging up", hangsUp.URL(), "[^\n]+"},
  };
  const std::pair<CommandLine, std::string> commands[] = {{kList, "Get"}, {kCreate, "Post"}};
  for (const Case& c : cases) {
    for (const auto& [command, method] : commands) {
      SCOPED_TRACE(c.name + ", " + command.args[0]);
      PluginHost home;
      home.WriteHostConfig("", Token(3600), kRefreshSecret);
      ProcessResult result = RunIn(home, service.URL(), command,
                                   {{"https_proxy", c.proxyURL}, {"SSL_CERT_FILE", service.Certificate()}});
      std::string url = service.URL() + "/global/v2/norvane/logging/" +
                        (method == "Get" ? "getConfigs?cluster=c1" : "createConfig");
      EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\n" +
                                           Literal(method + " \"" + url + "\": ") + c.cause + kIncident));
      EXPECT_EQ(result.status, 1);
      EXPECT_THAT(result.out, Not(HasSubstr("OK")));
    }
  }
  // A read is tried again as after any failed connection; a change is not.
  EXPECT_EQ(unavailable.Requests().size(), 3u + 1u);
  EXPECT_EQ(hangsUp.Requests().size(), 3u + 1u);
  for (const std::string& line : unavailable.Requests()) {
    EXPECT_EQ(line, "CONNECT 127.0.0.1:" + std::to_string(service.Port()) + " HTTP/1.1");
  }
  EXPECT_TRUE(service.Requests().empty());

  // With the credentials the same proxy opens the tunnel.
  PluginHost home;
  home.WriteHostConfig("", Token(3600), kRefreshSecret);
  std::string withCredentials = "http://nvuser:nvsecret@127.0.0.1:" + std::to_string(needsCredentials.Port());
  ProcessResult result = RunIn(home, service.URL(), kList,
                               {{"https_proxy", withCredentials}, {"SSL_CERT_FILE", service.Certificate()}});
  EXPECT_EQ(result.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
  EXPECT_EQ(result.status, 0) << result.err;
}

// Behind a tunnel as without one, a certificate nobody vouches for ends the
// command before the request is sent.
TEST(ProxyTest, UntrustedCertificateBehindTheTunnelSendsNothing) {
  TlsService service;
  service.Reply(200, "{}");
  Tinyproxy proxy({{service.Port()}, ""});
  for (const CommandLine& command : {kCreate, kList}) {
    SCOPED_TRACE(command.args[0]);
    PluginHost home;
    home.WriteHostConfig("", Token(3600), kRefreshSecret);
    ProcessResult result = RunIn(home, service.URL(), command, {{"https_proxy", proxy.URL()}});
    EXPECT_THAT(result.err,
                MatchesRegex("FAILED\nRequest failed to complete:\n[^\n]*SSL certificate problem: "
                             "self[- ]signed certificate" +
                             std::string(kIncident)));
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.out, Not(HasSubstr("OK")));
  }
  EXPECT_GE(proxy.Tunnels(service.Port()), 2);
  EXPECT_TRUE(service.Requests().empty());
}

// NO_PROXY and no_proxy keep the service off the proxy, as the platform's
// tools keep it.
TEST(ProxyTest, NoProxyCoversTheService) {
  TlsService service;
  service.Reply(200, "[]");
  // Any request that reaches this proxy fails.
  ScriptedProxy proxy(ScriptedProxy::Mode::kRefuse, 0, "HTTP/1.1 503 Service Unavailable\r\n\r\n");
  struct Case {
    std::string name;
    Env env;
    bool bypassed;
  } cases[] = {
      {"no_proxy with the address", {{"no_proxy", "127.0.0.1"}}, true},
      {"NO_PROXY with the address", {{"NO_PROXY", "127.0.0.1"}}, true},
      {"NO_PROXY in a list with a port-less host", {{"NO_PROXY", "tamsor.example, 127.0.0.1"}}, true},
      {"NO_PROXY with a network", {{"NO_PROXY", "127.0.0.0/8"}}, true},
      {"NO_PROXY with every host", {{"NO_PROXY", "*"}}, true},
      {"NO_PROXY with another host", {{"NO_PROXY", "tamsor.example"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost home;
    home.WriteHostConfig("", Token(3600), kRefreshSecret);
    Env env = c.env;
    env.emplace_back("https_proxy", proxy.URL());
    env.emplace_back("SSL_CERT_FILE", service.Certificate());
    std::size_t before = proxy.Requests().size();
    ProcessResult result = RunIn(home, service.URL(), kList, env);
    EXPECT_EQ(result.status, c.bypassed ? 0 : 1) << result.err;
    EXPECT_EQ(proxy.Requests().size() == before, c.bypassed);
  }
}

// The certificate is trusted when SSL_CERT_FILE names it or SSL_CERT_DIR
// holds it under its subject hash, and only then.
TEST(ProxyTest, TrustComesFromSslCertFileOrSslCertDir) {
  TlsService service;
  service.Reply(200, "[]");
  TempDir dir;
  char hashName[16];
  std::snprintf(hashName, sizeof hashName, "%08lx.0", X509_subject_name_hash(service.X509Certificate()));
  std::filesystem::copy_file(service.Certificate(), dir.path() / hashName);
  TempDir emptyDir;
  struct Case {
    std::string name;
    Env env;
    bool trusted;
  } cases[] = {
      {"the system store only", {}, false},
      {"SSL_CERT_FILE", {{"SSL_CERT_FILE", service.Certificate()}}, true},
      {"SSL_CERT_DIR", {{"SSL_CERT_DIR", dir.path().string()}}, true},
      {"SSL_CERT_DIR without it", {{"SSL_CERT_DIR", emptyDir.path().string()}}, false},
      {"SSL_CERT_FILE missing", {{"SSL_CERT_FILE", (dir.path() / "absent.pem").string()}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost home;
    home.WriteHostConfig("", Token(3600), kRefreshSecret);
    ProcessResult result = RunIn(home, service.URL(), kList, c.env);
    EXPECT_EQ(result.status, c.trusted ? 0 : 1) << result.err;
    if (!c.trusted) EXPECT_THAT(result.err, HasSubstr("FAILED\nRequest failed to complete:\n"));
  }
}

// Writes the certificates into a directory under their subject hashes, as
// SSL_CERT_DIR wants them; equal subjects take the next suffix.
void HashedCertificateDir(const std::filesystem::path& dir, const std::vector<X509*>& certificates) {
  std::filesystem::create_directories(dir);
  for (X509* certificate : certificates) {
    char base[16];
    std::snprintf(base, sizeof base, "%08lx", X509_subject_name_hash(certificate));
    int suffix = 0;
    while (std::filesystem::exists(dir / (std::string(base) + "." + std::to_string(suffix)))) ++suffix;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    std::ofstream(dir / (std::string(base) + "." + std::to_string(suffix))).write(data, size);
  }
}

// A proxy that itself speaks TLS is trusted through SSL_CERT_FILE or
// SSL_CERT_DIR like the service, and the error says which of the two
// certificates was refused.
TEST(ProxyTest, ProxyThatSpeaksTlsIsTrustedLikeTheService) {
  TlsService service;
  service.Reply(200, "[]");
  TlsProxy proxy({service.Port()});
  TempDir trust;
  const std::string both = (trust.path() / "both.pem").string();
  std::ofstream(both) << ReadFile(proxy.Certificate()) << ReadFile(service.Certificate());
  HashedCertificateDir(trust.path() / "dir", {proxy.X509Certificate(), service.X509Certificate()});
  const std::string selfSigned = "SSL certificate problem: self[- ]signed certificate";
  struct Case {
    std::string name;
    Env trust;
    std::string cause;  // a regular expression; empty when the list succeeds
    bool tunnelled;
  } cases[] = {
      {"SSL_CERT_FILE holding both", {{"SSL_CERT_FILE", both}}, "", true},
      {"SSL_CERT_DIR holding both", {{"SSL_CERT_DIR", (trust.path() / "dir").string()}}, "", true},
      {"the proxy's certificate untrusted", {{"SSL_CERT_FILE", service.Certificate()}},
       "proxy certificate refused: " + selfSigned, false},
      // Inside the tunnel libcurl may word the refusal as a broken handshake.
      {"the service's certificate untrusted", {{"SSL_CERT_FILE", proxy.Certificate()}},
       "server certificate refused: [^\n]+", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost home;
    home.WriteHostConfig("", Token(3600), kRefreshSecret);
    Env env = c.trust;
    env.emplace_back("https_proxy", proxy.URL());
    int tunnelsBefore = proxy.Inner().Tunnels(service.Port());
    std::size_t requestsBefore = service.Requests().size();
    ProcessResult result = RunIn(home, service.URL(), kList, env);
    if (c.cause.empty()) {
      EXPECT_EQ(result.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(service.Requests().size() - requestsBefore, 1u);
    } else {
      EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\n" +
                                           Literal("Get \"" + service.URL() +
                                                   "/global/v2/norvane/logging/getConfigs?cluster=c1\": ") +
                                           c.cause + kIncident));
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(service.Requests().size(), requestsBefore);
    }
    EXPECT_EQ(proxy.Inner().Tunnels(service.Port()) > tunnelsBefore, c.tunnelled);
  }
}

// A refresh that never reaches the identity provider is a failed connection
// with its cause: logging in again would not mend it.
TEST(ProxyTest, RefreshThatFailsOnTheWayIsAFailedConnection) {
  TlsService identity;
  identity.Reply(200, R"({"access_token":"never","refresh_token":"never","token_type":"Bearer"})");
  Tinyproxy needsCredentials({{identity.Port()}, "nvuser nvsecret"});
  TlsProxy untrusted({identity.Port()});
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort());
  TestServer service;
  service.Reply({200, "[]"});
  struct Case {
    std::string name;
    std::string proxyURL;
    std::string cause;  // a regular expression
  } cases[] = {
      {"a proxy that wants credentials", needsCredentials.URL(),
       "proxy refused the connection: CONNECT tunnel failed, response 407"},
      {"a proxy that is down", down, "[^\n]*127\\.0\\.0\\.1[^\n]*"},
      {"a proxy speaking TLS with a certificate nobody trusts", untrusted.URL(),
       "proxy certificate refused: SSL certificate problem: self[- ]signed certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost home;
    const std::string stored = home.WriteHostConfig(identity.URL(), Token(-60), kRefreshSecret);
    const std::filesystem::path trace = home.Home() / "trace.log";
    ProcessResult result = RunIn(home, service.URL(), kList,
                                 {{"https_proxy", c.proxyURL},
                                  {"SSL_CERT_FILE", identity.Certificate()},
                                  {"SKYRUN_TRACE", trace.string()}});
    const std::string failure = Literal("Post \"" + identity.URL() + "/identity/token\": ") + c.cause;
    EXPECT_THAT(result.err, MatchesRegex("FAILED\nRequest failed to complete:\n" + failure + "\n\n"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(home.ConfigFile()), stored);
    EXPECT_THAT(ReadFile(trace), MatchesRegex("(.|\n)*Failed to refresh IAM token: " + failure + "\n(.|\n)*"));
  }
  EXPECT_TRUE(identity.Requests().empty());
  EXPECT_TRUE(service.Requests().empty());
}

// An identity provider on plain HTTP behind a proxy: the proxy answers in its
// place. Its refusal, or its word that the provider could not be reached, is a
// failed connection with the proxy's status, as a refused tunnel is; only the
// provider's own error is a refused login.
TEST(ProxyTest, RefreshThroughAPlainProxyThatFailsIsAFailedConnection) {
  TestServer identity;
  identity.Reply({200, R"({"access_token":"never","refresh_token":"never","token_type":"Bearer"})"});
  const std::string down = "http://127.0.0.1:" + std::to_string(FreePort());
  Tinyproxy open({{}, ""});
  Tinyproxy needsCredentials({{}, "nvuser nvsecret"});
  ScriptedProxy unavailable(ScriptedProxy::Mode::kRefuse, 0,
                            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 5\r\n\r\nbusy\n");
  TestServer service;
  service.Reply({200, "[]"});
  struct Case {
    std::string name;
    std::string identityURL;
    std::string proxyURL;
    std::string cause;
  } cases[] = {
      {"a proxy that wants credentials", identity.URL(), needsCredentials.URL(),
       "proxy refused the connection: 407 Proxy Authentication Required"},
      {"a proxy that cannot reach the provider", down, open.URL(),
       "no answer from the identity provider: 500 Unable to connect"},
      {"a proxy answering 503", identity.URL(), unavailable.URL(),
       "no answer from the identity provider: 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PluginHost home;
    const std::string stored = home.WriteHostConfig(c.identityURL, Token(-60), kRefreshSecret);
    const std::filesystem::path trace = home.Home() / "trace.log";
    ProcessResult result =
        RunIn(home, service.URL(), kList, {{"http_proxy", c.proxyURL}, {"SKYRUN_TRACE", trace.string()}});
    const std::string failure = "Post \"" + c.identityURL + "/identity/token\": " + c.cause;
    EXPECT_EQ(result.err, "FAILED\nRequest failed to complete:\n" + failure + "\n\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(ReadFile(home.ConfigFile()), stored);
    EXPECT_THAT(ReadFile(trace), HasSubstr("Failed to refresh IAM token: " + failure + "\n"));
  }
  EXPECT_TRUE(identity.Requests().empty());
  EXPECT_TRUE(service.Requests().empty());
}

// libcurl quotes a proxy URL it cannot parse whole; neither the error nor
// the trace may show the user name or the password, however it is spelt.
TEST(ProxyTest, ProxyCredentialsReachNoText) {
  const std::string service = "https://127.0.0.1:" + std::to_string(FreePort());
  const char* forms[] = {
      "http://nvuser:pa#s3cr3tQ@127.0.0.1:13128", "http://nvuser:pa/s3cr3tQ@127.0.0.1:13128",
      "http://nvuser:pa@s3cr3tQ@127.0.0.1:13128", "http://nvuser:pa?s3cr3tQ@127.0.0.1:13128",
      "http://nvuser:pa s3cr3tQ@127.0.0.1:13128", "http://nvuser:s3cr3tQ@127.0.0.1:99999",
      "http://nvuser:s3cr3tQ@127.0.0.1:13128x",   "nvproxy://nvuser:s3cr3tQ@127.0.0.1:13128",
  };
  for (const char* proxy : forms) {
    // Once with a valid token (the service's request fails) and once with an
    // expired one (the refresh fails).
    for (std::int64_t expiresIn : {3600, -60}) {
      SCOPED_TRACE(std::string(proxy) + (expiresIn > 0 ? ", service request" : ", refresh"));
      PluginHost home;
      home.WriteHostConfig(service, Token(expiresIn), kRefreshSecret);
      const std::filesystem::path trace = home.Home() / "trace.log";
      ProcessResult result = RunIn(home, service, kList, {{"https_proxy", proxy}, {"SKYRUN_TRACE", trace.string()}});
      EXPECT_THAT(result.err, ::testing::StartsWith("FAILED\nRequest failed to complete:\n"));
      EXPECT_EQ(result.status, 1);
      const std::string traced = ReadFile(trace);
      // The failure is traced, so the masking is looked for there too.
      EXPECT_THAT(traced, HasSubstr(expiresIn > 0 ? "Request failed to complete" : "Failed to refresh IAM token: "));
      for (const std::string& text : {result.out, result.err, traced}) {
        EXPECT_THAT(text, Not(HasSubstr("s3cr3tQ")));
        EXPECT_THAT(text, Not(HasSubstr("nvuser")));
      }
    }
  }
  // The proxy stays named, without its credentials.
  PluginHost home;
  home.WriteHostConfig(service, Token(3600), kRefreshSecret);
  ProcessResult result = RunIn(home, service, kList, {{"https_proxy", "http://nvuser:pa#s3cr3tQ@127.0.0.1:13128"}});
  EXPECT_THAT(result.err, HasSubstr("'http://[PRIVATE DATA HIDDEN]@127.0.0.1:13128'"));
}

}  // namespace
}  // namespace e2e
