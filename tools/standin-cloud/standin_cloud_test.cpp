#include "tools/standin-cloud/standin_cloud.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "tools/common/base64.h"

namespace tools::standin {
namespace {

using json = nlohmann::json;

// Fixed start of the fake clock in seconds; expected claims are offsets from it, e.g. a login at
// kStart with a 60-second lifetime expires at kStart + 60.
constexpr std::int64_t kStart = 1'700'000'000;

// Takes the segment between the first and the last dot, the payload of a signed token, and parses
// it without checking the signature; an undecodable segment gives a null value.
json Claims(const std::string& token) {
  std::size_t dot1 = token.find('.'), dot2 = token.rfind('.');
  auto payload = common::Base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1));
  return payload ? json::parse(*payload) : json();
}

class StandinCloudTest : public ::testing::Test {
 protected:
  void Start(StandinOptions options = {}) {
    // The clock reads now_, so a test moves server time just by assigning now_, with no sleeping.
    cloud_ = std::make_unique<StandinCloud>(options, [this] { return now_.load(); });
    // A failed ASSERT here returns only from Start; gtest then reports the failure and the test
    // body goes on against a null cloud_.
    ASSERT_EQ(cloud_->Bind(), "");
    thread_ = std::thread([this] { cloud_->Run(); });
    while (!cloud_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Always plain HTTP, even with tls set, which is why that client is refused in HTTPS mode.
    client_ = std::make_unique<httplib::Client>("127.0.0.1", cloud_->port());
  }
  void Restart(StandinOptions options) {
    // A new instance reads its options only at construction, so changed options or a fresh
    // certificate need a full stop and start; data carries over only through statePath.
    StopServer();
    Start(options);
  }
  void StopServer() {
    // Returns at once when nothing runs, so TearDown after a Restart, or in a test that never
    // started, does nothing.
    if (!cloud_) return;
    // Stop makes Run return; the join must come before reset, since the thread still uses cloud_.
    cloud_->Stop();
    thread_.join();
    cloud_.reset();
  }
  void TearDown() override { StopServer(); }

  httplib::Result Form(const httplib::Params& form, const std::string& client = "sr",
                       const std::string& secret = "sr") {
    httplib::Headers headers;
    // An empty client sends no Authorization header at all; the "no client" case uses this.
    if (!client.empty()) headers.insert(httplib::make_basic_authentication_header(client, secret));
    // The Params overload sends the pairs as a URL-encoded form body.
    return client_->Post("/identity/token", headers, form);
  }
  json Login(const std::string& user = "demo@example.com") {
    // The token endpoint rejects a request without response_type=cloud_iam, so every login sends
    // it.
    auto res = Form(
        {{"grant_type", "password"}, {"username", user}, {"password", "pw"}, {"response_type", "cloud_iam"}});
    // EXPECT rather than ASSERT, so a failed login returns an empty value and the caller's own
    // checks fail with context.
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no reply");
    return res ? json::parse(res->body) : json();
  }
  std::string Bearer() { return "Bearer " + Login()["access_token"].get<std::string>(); }

  httplib::Result Get(const std::string& path, const std::string& authorization) {
    httplib::Headers headers;
    // An empty value leaves the header out, which is how the "missing" case sends no credentials.
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    return client_->Get(path.c_str(), headers);
  }
  httplib::Result Post(const std::string& path, const std::string& body, const std::string& authorization) {
    // Unlike Get, always sends the header, even with an empty value; the unauthorized POST near
    // the end relies on that.
    httplib::Headers headers{{"Authorization", authorization}};
    return client_->Post(path.c_str(), headers, body, "application/json");
  }

  // Atomic because the server thread reads the clock while the test thread moves it.
  std::atomic<std::int64_t> now_{kStart};
  std::unique_ptr<StandinCloud> cloud_;
  std::thread thread_;
  std::unique_ptr<httplib::Client> client_;
};

// Checks an error reply: its status, the record's code and that the record is complete.
void ExpectError(const httplib::Result& res, int status, const std::string& code,
                 const std::string& what = "") {
  ASSERT_TRUE(res) << what;
  EXPECT_EQ(res->status, status) << what << ": " << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << what;
  // With exceptions off, a non-JSON body parses to a discarded value, so the is_object assertion
  // fails instead of an exception ending the test.
  json body = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << what;
  EXPECT_EQ(body.value("code", ""), code) << what << ": " << res->body;
  EXPECT_FALSE(body.value("incidentID", "").empty()) << what;
  EXPECT_FALSE(body.value("description", "").empty()) << what;
  EXPECT_FALSE(body.value("type", "").empty()) << what;
}

// Prefix of the service paths; the version segment in it can vary or be left out.
const std::string kBase = "/global/v2/norvane";

// A trust store holding one PEM certificate; the client that gets it owns it.
X509_STORE* StoreWith(const std::string& pem) {
  // A PEM that does not parse leaves the store empty, so verification against it fails.
  X509_STORE* store = X509_STORE_new();
  BIO* in = BIO_new_mem_buf(pem.data(), int(pem.size()));
  X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  if (certificate != nullptr) X509_STORE_add_cert(store, certificate);
  // X509_STORE_add_cert takes its own reference to the certificate, so the local one is freed at
  // once; X509_free on null does nothing.
  X509_free(certificate);
  BIO_free(in);
  return store;
}

TEST_F(StandinCloudTest, HttpsModeServesOnlyClientsThatTrustItsFreshCertificate) {
  StandinOptions options;
  options.tls = true;
  Start(options);
  EXPECT_EQ(cloud_->BaseURL(), "https://127.0.0.1:" + std::to_string(cloud_->port()));
  const std::string pem = cloud_->CertificatePem();
  ASSERT_EQ(pem.rfind("-----BEGIN CERTIFICATE-----", 0), 0u) << pem;

  // Trusting this certificate, and checking it names 127.0.0.1, is enough to be served.
  httplib::SSLClient trusting("127.0.0.1", cloud_->port());
  trusting.enable_server_certificate_verification(true);
  trusting.set_ca_cert_store(StoreWith(pem));
  // The first request of the run, so the counter must read exactly one afterwards.
  auto health = trusting.Get("/standin/health");
  ASSERT_TRUE(health) << httplib::to_string(health.error());
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(cloud_->RequestsReceived(), 1u);

  // The system's authorities do not vouch for it, and plain HTTP is not
  // spoken; neither kind of request reaches a route.
  httplib::SSLClient standard("127.0.0.1", cloud_->port());
  standard.enable_server_certificate_verification(true);
  auto refused = standard.Get("/standin/health");
  EXPECT_FALSE(refused);
  // A client using only the default authorities fails verification, since the certificate was made
  // at start and nobody signed it.
  EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
  // The plain client_ speaks HTTP to a TLS port; the handshake never completes, so no route is
  // reached and the count stays at one.
  EXPECT_FALSE(client_->Get("/standin/health"));
  EXPECT_EQ(cloud_->RequestsReceived(), 1u);

  Restart(options);
  // Each start makes a new certificate, so its PEM differs after a restart with the same options.
  EXPECT_NE(cloud_->CertificatePem(), pem);
}

TEST_F(StandinCloudTest, ConfigurationLifecycleOverTheSixPaths) {
  Start();
  const std::string auth = Bearer();

  // A cluster the service has never seen is created by the first configuration.
  auto created = Post(
      kBase + "/logging/createConfig",
      R"({"cluster":"c1","instance":"logs-1","ingestionKey":"secret-key","privateEndpoint":true})", auth);
  ASSERT_TRUE(created);
  ASSERT_EQ(created->status, 201) << created->body;
  json createdBody = json::parse(created->body);
  EXPECT_EQ(createdBody["instanceName"], "logs-1");
  EXPECT_EQ(createdBody["privateEndpoint"], true);
  // The ingestion key is write-only: it never comes back in a reply.
  EXPECT_EQ(created->body.find("secret-key"), std::string::npos);

  auto list = Get(kBase + "/logging/getConfigs?cluster=c1", auth);
  ASSERT_EQ(list->status, 200);
  json configs = json::parse(list->body);
  ASSERT_EQ(configs.size(), 1u);
  const json& config = configs[0];
  // The records keep their field order on the wire.
  EXPECT_EQ(list->body.find(R"([{"namespace":)"), 0u) << list->body;
  EXPECT_EQ(config["instanceName"], "logs-1");
  EXPECT_EQ(config["instanceId"], createdBody["instanceId"]);
  EXPECT_EQ(config["privateEndpoint"], true);
  EXPECT_EQ(config["discoveredAgent"], false);
  // The CRN embeds the instance ID.
  EXPECT_NE(config["crn"].get<std::string>().find(config["instanceId"].get<std::string>()),
            std::string::npos);
  // Logging and monitoring are kept apart: the cluster has no monitoring records.
  EXPECT_EQ(json::parse(Get(kBase + "/monitoring/getConfigs?cluster=c1", auth)->body), json::array());

  // Show by name and by ID.
  auto shown = Get(kBase + "/logging/getConfig?cluster=c1&instance=logs-1", auth);
  ASSERT_EQ(shown->status, 200);
  EXPECT_EQ(json::parse(shown->body), config);
  auto byId =
      Get(kBase + "/logging/getConfig?cluster=c1&instance=" + config["instanceId"].get<std::string>(), auth);
  EXPECT_EQ(byId->status, 200);

  // The body leaves out privateEndpoint and the reply shows false, so an absent field counts as a
  // change back to the public endpoint.
  auto publicEndpoint =
      Post(kBase + "/logging/modifyConfig", R"({"cluster":"c1","instance":"logs-1"})", auth);
  ASSERT_EQ(publicEndpoint->status, 200) << publicEndpoint->body;
  EXPECT_EQ(json::parse(publicEndpoint->body)["privateEndpoint"], false);

  auto replaced = Post(kBase + "/logging/modifyConfig",
                       R"({"cluster":"c1","instance":"logs-1","newInstance":"logs-2"})", auth);
  ASSERT_EQ(replaced->status, 200) << replaced->body;
  EXPECT_EQ(json::parse(replaced->body)["instanceName"], "logs-2");

  // Without an instance this adds a separate record: after logs-2 is removed, one record with
  // discoveredAgent true remains.
  auto discovered = Post(kBase + "/logging/discoverAgent", R"({"cluster":"c1"})", auth);
  ASSERT_EQ(discovered->status, 200) << discovered->body;
  EXPECT_EQ(json::parse(discovered->body)["discoveredAgent"], true);

  auto removed = Post(kBase + "/logging/removeConfig", R"({"cluster":"c1","instance":"logs-2"})", auth);
  ASSERT_EQ(removed->status, 200) << removed->body;
  json message = json::parse(removed->body);
  EXPECT_NE(message["message"].get<std::string>().find("logs-2"), std::string::npos);
  EXPECT_EQ(message["level"], "info");

  json remaining = json::parse(Get(kBase + "/logging/getConfigs?cluster=c1", auth)->body);
  ASSERT_EQ(remaining.size(), 1u);
  EXPECT_EQ(remaining[0]["discoveredAgent"], true);
}

TEST_F(StandinCloudTest, ErrorRepliesNameTheProblem) {
  StandinOptions options;
  // The seeded demo cluster is what most cases below run against.
  options.seed = true;  // demo holds demo-logdna and demo-sysdig
  Start(options);
  const std::string auth = Bearer();
  // "other" gives the rename collision and the discoverAgent conflict a name to clash with, and
  // makes two logging records on demo.
  ASSERT_EQ(Post(kBase + "/logging/createConfig", R"({"cluster":"demo","instance":"other"})", auth)->status,
            201);

  struct Case {
    std::string method, path, body;
    int status;
    std::string code;
  } cases[] = {
      {"GET", "/logging/getConfigs", "", 400, "MissingField"},
      {"GET", "/logging/getConfigs?cluster=nowhere", "", 404, "ClusterNotFound"},
      {"GET", "/logging/getConfig?cluster=demo", "", 400, "MissingField"},
      {"GET", "/logging/getConfig?cluster=nowhere&instance=x", "", 404, "ClusterNotFound"},
      {"GET", "/logging/getConfig?cluster=demo&instance=nothing", "", 404, "ConfigNotFound"},
      {"GET", "/monitoring/getConfig?cluster=demo&instance=demo-logdna", "", 404, "ConfigNotFound"},
      {"POST", "/logging/createConfig", R"({"instance":"x"})", 400, "MissingField"},
      {"POST", "/logging/createConfig", R"({"cluster":"demo"})", 400, "MissingField"},
      {"POST", "/logging/createConfig", R"({"cluster":"demo","instance":"demo-logdna"})", 409,
       "ConfigExists"},
      {"POST", "/logging/createConfig", R"({"cluster":7,"instance":"x"})", 400, "InvalidBody"},
      {"POST", "/logging/createConfig", R"({"cluster":"demo","instance":"x","privateEndpoint":"yes"})", 400,
       "InvalidBody"},
      {"POST", "/logging/createConfig", "{not json", 400, "InvalidBody"},
      {"POST", "/logging/createConfig", "[]", 400, "InvalidBody"},
      {"POST", "/logging/removeConfig", R"({"cluster":"demo"})", 400, "MissingField"},
      {"POST", "/logging/removeConfig", R"({"cluster":"nowhere","instance":"x"})", 404, "ClusterNotFound"},
      {"POST", "/logging/removeConfig", R"({"cluster":"demo","instance":"nothing"})", 404, "ConfigNotFound"},
      {"POST", "/logging/modifyConfig", R"({"cluster":"demo","instance":"nothing"})", 404, "ConfigNotFound"},
      {"POST", "/logging/modifyConfig", R"({"cluster":"demo","instance":"demo-logdna"})", 409, "NoChange"},
      {"POST", "/logging/modifyConfig",
       R"({"cluster":"demo","instance":"demo-logdna","newInstance":"demo-logdna"})", 409, "NoChange"},
      {"POST", "/logging/modifyConfig",
       R"({"cluster":"demo","instance":"demo-logdna","newInstance":"other"})", 409, "ConfigExists"},
      {"POST", "/logging/discoverAgent", R"({"instance":"x"})", 400, "MissingField"},
      {"POST", "/logging/discoverAgent", R"({"cluster":"nowhere"})", 404, "ClusterNotFound"},
      {"POST", "/logging/discoverAgent", R"({"cluster":"demo","instance":"other"})", 409, "ConfigExists"},
      {"GET", "/logging/createConfig", "", 405, "MethodNotAllowed"},
      {"POST", "/logging/getConfigs?cluster=demo", "{}", 405, "MethodNotAllowed"},
      {"GET", "/tracing/getConfigs?cluster=demo", "", 404, "NotFound"},
      {"GET", "/logging/getEverything", "", 404, "NotFound"},
  };
  // Each case is labelled with method, path and body, so a failure points to its row.
  for (const Case& c : cases) {
    std::string what = c.method + " " + c.path + " " + c.body;
    // Both methods carry a valid token, so every failure below comes from validation, not
    // authorization.
    auto res = c.method == "GET" ? Get(kBase + c.path, auth) : Post(kBase + c.path, c.body, auth);
    ExpectError(res, c.status, c.code, what);
  }
  // The failed requests changed nothing.
  EXPECT_EQ(json::parse(Get(kBase + "/logging/getConfigs?cluster=demo", auth)->body).size(), 2u);
}

TEST_F(StandinCloudTest, NotFoundRepliesSuggestACommand) {
  Start();
  auto res = Get(kBase + "/monitoring/getConfig?cluster=demo&instance=gone", Bearer());
  // This cluster is the unseeded demo; it exists, so the missing instance gives ConfigNotFound,
  // not ClusterNotFound.
  ExpectError(res, 404, "ConfigNotFound");
  // The recovery hint names both the configuration type and the cluster from the request.
  EXPECT_EQ(
      json::parse(res->body)["recoveryCLI"],
      "To list the monitoring configurations of the cluster, run 'skyrun nv monitoring config list --cluster "
      "demo'.");
}

TEST_F(StandinCloudTest, IncidentIdIsTheCallersRequestId) {
  Start();
  httplib::Headers headers{{"Authorization", Bearer()},
                           {"X-Request-ID", "0f8e2f46-7a2b-4c1d-9e3f-1a2b3c4d5e6f"}};
  // The cluster does not exist, so this is an error reply; its incidentID comes from the request's
  // X-Request-ID header.
  auto res = client_->Get((kBase + "/logging/getConfigs?cluster=nowhere").c_str(), headers);
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["incidentID"], "0f8e2f46-7a2b-4c1d-9e3f-1a2b3c4d5e6f");
}

TEST_F(StandinCloudTest, ReplaceNeedsAChangeOfKeyOrInstance) {
  Start();
  const std::string auth = Bearer();
  ASSERT_EQ(Post(kBase + "/monitoring/createConfig",
                 R"({"cluster":"demo","instance":"m1","ingestionKey":"k1"})", auth)
                ->status,
            201);
  const std::string sameKey = R"({"cluster":"demo","instance":"m1","ingestionKey":"k1"})";
  const std::string newKey = R"({"cluster":"demo","instance":"m1","ingestionKey":"k2"})";
  // Only a digest of the key is kept, yet the same key k1 is still seen as unchanged.
  ExpectError(Post(kBase + "/monitoring/modifyConfig", sameKey, auth), 409, "NoChange");
  EXPECT_EQ(Post(kBase + "/monitoring/modifyConfig", newKey, auth)->status, 200);
  // After a change to k2, sending k2 again is no change: the stored digest follows each accepted
  // change.
  ExpectError(Post(kBase + "/monitoring/modifyConfig", newKey, auth), 409, "NoChange");

  const std::string toPrivate = R"({"cluster":"demo","instance":"m1","privateEndpoint":true})";
  // The body leaves out ingestionKey and only the endpoint changes, so a missing key keeps the
  // stored one.
  EXPECT_EQ(Post(kBase + "/monitoring/modifyConfig", toPrivate, auth)->status, 200);
  ExpectError(Post(kBase + "/monitoring/modifyConfig", toPrivate, auth), 409, "NoChange");
}

TEST_F(StandinCloudTest, AnyApiVersionSegmentAndNoneAreServed) {
  Start();
  const std::string auth = Bearer();
  // Any single segment after "/global" is taken as the version, and the bare prefix without
  // "/global" also works.
  for (std::string path : {"/global/v2/norvane", "/global/v1/norvane", "/global/beta/norvane", "/norvane"}) {
    auto res = Get(path + "/logging/getConfigs?cluster=demo", auth);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << path;
  }
  // "/global" with no version segment after it does not match, so the missing segment is a 404.
  ExpectError(Get("/global/norvane/logging/getConfigs?cluster=demo", auth), 404, "NotFound");
}

TEST_F(StandinCloudTest, ServiceRequestsNeedAValidBearerToken) {
  Start();
  const std::string token = Login()["access_token"];
  // Right structure and an expiry still ahead, but signed with another key, so only the signature
  // check can reject it.
  const std::string foreign = TokenSigner("another key").Sign({{"sub", "x"}, {"exp", kStart + 100}});
  struct Case {
    std::string name, authorization;
    int status;
    std::string code;
  } cases[] = {
      {"missing", "", 401, "Unauthorized"},
      {"basic", "Basic c3I6c3I=", 401, "Unauthorized"},
      {"bare token", token, 401, "Unauthorized"},
      {"malformed", "Bearer not-a-token", 401, "Unauthorized"},
      {"other signer", "Bearer " + foreign, 401, "Unauthorized"},
      {"truncated signature", "Bearer " + token.substr(0, token.size() - 2), 401, "Unauthorized"},
  };
  for (const Case& c : cases) {
    auto res = Get(kBase + "/logging/getConfigs?cluster=demo", c.authorization);
    ExpectError(res, c.status, c.code, c.name);
    EXPECT_EQ(json::parse(res->body)["recoveryCLI"], "Log in again with 'skyrun login' and retry.") << c.name;
  }
  // The scheme is matched without regard to case.
  for (std::string prefix : {"Bearer ", "bearer "}) {
    EXPECT_EQ(Get(kBase + "/logging/getConfigs?cluster=demo", prefix + token)->status, 200) << prefix;
  }
  // POSTs are checked as well, before their body is looked at.
  ExpectError(Post(kBase + "/logging/createConfig", "{", ""), 401, "Unauthorized");
}

TEST_F(StandinCloudTest, ShortLifetimeTokensExpireAndRefresh) {
  StandinOptions options;
  options.tokenLifetime = 60;
  Start(options);
  json login = Login();
  EXPECT_EQ(login["expires_in"], 60);
  EXPECT_EQ(login["expiration"], kStart + 60);
  const std::string path = kBase + "/logging/getConfigs?cluster=demo";
  const std::string auth = "Bearer " + login["access_token"].get<std::string>();

  // Expiry is inclusive: exp equals now is still accepted, one second later it is not.
  now_ = kStart + 60;  // the expiry second itself is still valid
  EXPECT_EQ(Get(path, auth)->status, 200);
  now_ = kStart + 61;
  ExpectError(Get(path, auth), 401, "TokenExpired");

  auto refreshed = Form({{"grant_type", "refresh_token"},
                         {"refresh_token", login["refresh_token"].get<std::string>()},
                         {"response_type", "cloud_iam"}});
  // Refresh sends the same default client pair as the login.
  ASSERT_EQ(refreshed->status, 200) << refreshed->body;
  json pair = json::parse(refreshed->body);
  // Refresh rotates: the new pair carries a new refresh token.
  EXPECT_NE(pair["refresh_token"], login["refresh_token"]);
  json claims = Claims(pair["access_token"]);
  // Times come from the refresh moment: iat is kStart + 61 and exp that plus the 60-second
  // lifetime, kStart + 121.
  EXPECT_EQ(claims["iat"], kStart + 61);
  EXPECT_EQ(claims["exp"], kStart + 121);
  EXPECT_EQ(claims["grant_type"], "refresh_token");
  EXPECT_EQ(Get(path, "Bearer " + pair["access_token"].get<std::string>())->status, 200);

  // Each refresh token names the access token issued with it.
  EXPECT_EQ(cloud_->AccessTokenIdIssuedWith(pair["refresh_token"]), claims["jti"].get<std::string>());
  EXPECT_EQ(cloud_->AccessTokenIdIssuedWith(login["refresh_token"]),
            Claims(login["access_token"])["jti"].get<std::string>());
  // A refresh token never issued gives no ID rather than an error.
  EXPECT_EQ(cloud_->AccessTokenIdIssuedWith("never-issued"), std::nullopt);
}

TEST_F(StandinCloudTest, LoginTokenCarriesTheClaimsTheHostReads) {
  Start();
  json login = Login("ada@example.com");
  EXPECT_EQ(login["token_type"], "Bearer");
  EXPECT_EQ(login["scope"], "openid");
  EXPECT_FALSE(login["refresh_token"].get<std::string>().empty());
  json claims = Claims(login["access_token"]);
  EXPECT_EQ(claims["email"], "ada@example.com");
  EXPECT_EQ(claims["sub"], "ada@example.com");
  EXPECT_EQ(claims["iat"], kStart);
  EXPECT_EQ(claims["exp"], kStart + 3600);
  // The issuer is the server's own base URL plus "/identity", with the actual bound port.
  EXPECT_EQ(claims["iss"], "http://127.0.0.1:" + std::to_string(cloud_->port()) + "/identity");
  EXPECT_EQ(claims["account"]["valid"], true);
  // A 32-character account identifier.
  EXPECT_EQ(claims["account"]["bss"].get<std::string>().size(), 32u);
  EXPECT_EQ(claims["iam_id"].get<std::string>().rfind("NVID-", 0), 0u);
  // The same user always lands in the same account; another user elsewhere.
  EXPECT_EQ(Claims(Login("ada@example.com")["access_token"])["account"], claims["account"]);
  EXPECT_NE(Claims(Login("bob@example.com")["access_token"])["account"], claims["account"]);
}

TEST_F(StandinCloudTest, TokenEndpointErrorsUseIamErrorBodies) {
  StandinOptions options;
  // A short refresh lifetime, so the test can push the clock past it at the end.
  options.refreshLifetime = 100;
  Start(options);
  const std::string refresh = Login()["refresh_token"];
  struct Case {
    std::string name;
    httplib::Params form;
    std::string client;
    int status;
    std::string code;
  } cases[] = {
      {"no client",
       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"response_type", "cloud_iam"}},
       "",
       401,
       "VEXANIM0301E"},
      {"no grant type", {{"response_type", "cloud_iam"}}, "sr", 400, "VEXANIM0109E"},
      {"no response type",
       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}},
       "sr",
       400,
       "VEXANIM0109E"},
      {"uaa only",
       {{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"response_type", "uaa"}},
       "sr",
       400,
       "VEXANIM0104E"},
      {"no refresh token",
       {{"grant_type", "refresh_token"}, {"response_type", "cloud_iam"}},
       "sr",
       400,
       "VEXANIM0109E"},
      {"unknown refresh token",
       {{"grant_type", "refresh_token"}, {"refresh_token", "made-up"}, {"response_type", "cloud_iam"}},
       "sr",
       400,
       "VEXANIM0407E"},
      {"unknown grant",
       {{"grant_type", "client_credentials"}, {"response_type", "cloud_iam"}},
       "sr",
       400,
       "VEXANIM0103E"},
      {"no password",
       {{"grant_type", "password"}, {"username", "a@b"}, {"response_type", "cloud_iam"}},
       "sr",
       400,
       "VEXANIM0602E"},
  };
  for (const Case& c : cases) {
    auto res = Form(c.form, c.client);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    json body = json::parse(res->body);
    // The token endpoint uses its own error body, errorCode and errorMessage, not the service's
    // record.
    EXPECT_EQ(body["errorCode"], c.code) << c.name;
    EXPECT_FALSE(body["errorMessage"].get<std::string>().empty()) << c.name;
  }

  // A malformed Basic header counts as no client at all.
  httplib::Headers headers{{"Authorization", "Basic %%%"}};
  auto res = client_->Post(
      "/identity/token", headers,
      httplib::Params{
          {"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"response_type", "cloud_iam"}});
  EXPECT_EQ(json::parse(res->body)["errorCode"], "VEXANIM0301E");

  // Past the 100-second refresh lifetime, the token that was accepted above now gets its own
  // distinct code.
  now_ = kStart + 101;
  auto expired =
      Form({{"grant_type", "refresh_token"}, {"refresh_token", refresh}, {"response_type", "cloud_iam"}});
  EXPECT_EQ(expired->status, 400);
  EXPECT_EQ(json::parse(expired->body)["errorCode"], "VEXANIM0408E");
}

TEST_F(StandinCloudTest, TokenEndpointChecksTheClientPair) {
  httplib::Params form{
      {"grant_type", "password"}, {"username", "u@x"}, {"password", "p"}, {"response_type", "cloud_iam"}};
  struct Case {
    std::string name, registeredId, registeredSecret;
    std::vector<std::tuple<std::string, std::string, int>> attempts;  // client, secret, status
  } cases[] = {
      {"default registration", "sr", "sr", {{"sr", "sr", 200}, {"sr", "xx", 401}, {"xx", "sr", 401}}},
      {"own registration", "sr", "s3", {{"sr", "s3", 200}, {"sr", "sr", 401}}},
      {"any client", "", "", {{"sr", "sr", 200}, {"anyone", "", 200}}},
  };
  // Registration is read at construction, so each case restarts the server; the first Restart
  // finds nothing running.
  for (const Case& c : cases) {
    StandinOptions options;
    options.clientId = c.registeredId;
    options.clientSecret = c.registeredSecret;
    Restart(options);
    for (const auto& [client, secret, status] : c.attempts) {
      // An empty registration accepts any Basic pair, even one with an empty secret.
      EXPECT_EQ(Form(form, client, secret)->status, status) << c.name << ": " << client << ":" << secret;
    }
  }
}

TEST_F(StandinCloudTest, ListingServesTheConfiguredVersion) {
  StandinOptions options;
  options.pluginVersion = "1.0.62";
  Start(options);
  // No token is needed for the listing.
  auto res = client_->Get("/vexa/list/norvane-service");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  json listing = json::parse(res->body);
  ASSERT_TRUE(listing.is_array());
  ASSERT_EQ(listing.size(), 1u);
  // The version comes from the options, not a fixed value.
  EXPECT_EQ(listing.back()["version"], "1.0.62");
  EXPECT_EQ(listing.back()["updated"], "2023-11-14T22:13:20Z");  // kStart in UTC
  // An unknown plug-in gets the service-style error record, not an empty listing.
  ExpectError(client_->Get("/vexa/list/other-plugin"), 404, "NotFound");
}

TEST_F(StandinCloudTest, QueuedFaultsAnswerTheNextServiceRequests) {
  StandinOptions options;
  // A fault from the options is queued first, ahead of those posted below.
  options.failNext = {Fault{500, "", ""}};
  Start(options);
  // Taken before the faults fire, and the login itself does not consume any.
  const std::string auth = Bearer();  // the token endpoint is not affected
  const std::string path = kBase + "/logging/getConfigs?cluster=demo";

  // The fault route needs no token. The queue is first in, first out: the 500 from the options, a
  // bare number, a type with a generated body, then a type with its own body.
  auto queued = client_->Post("/standin/fail", R"([503, {"status":502,"contentType":"text/html"},
      {"status":429,"contentType":"text/plain","body":"slow down"}])",
                              "application/json");
  ASSERT_TRUE(queued);
  // The count is the queue length after the append: one from the options plus three posted.
  EXPECT_EQ(json::parse(queued->body)["queued"], 4);

  // A fault with no content type gets a JSON error record whose code follows the status: 500
  // InternalError, 503 ServiceUnavailable.
  ExpectError(Get(path, auth), 500, "InternalError");
  ExpectError(Get(path, auth), 503, "ServiceUnavailable");
  auto html = Get(path, auth);
  EXPECT_EQ(html->status, 502);
  EXPECT_EQ(html->get_header_value("Content-Type"), "text/html");
  // With a type but no body, a body of that type is generated.
  EXPECT_NE(html->body.find("<html>"), std::string::npos);
  auto text = Get(path, auth);
  EXPECT_EQ(text->status, 429);
  EXPECT_EQ(text->body, "slow down");
  // Once the queue is empty, requests are handled normally again.
  EXPECT_EQ(Get(path, auth)->status, 200);

  // Rejected: an object instead of a list, a status as a string, a status out of range, a
  // non-string body and text that is not JSON.
  for (std::string bad : {"{}", "[\"503\"]", "[1000]", "[{\"status\":503,\"body\":1}]", "nonsense"}) {
    auto res = client_->Post("/standin/fail", bad, "application/json");
    ExpectError(res, 400, "InvalidBody", bad);
  }
}

class StateFileTest : public StandinCloudTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the array then holds the directory's real name; the
    // state file inside is not created here.
    char pattern[] = "/tmp/standin-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/state.json";
  }
  void TearDown() override {
    // The server stops before the directory is removed, so no write can land in a directory being
    // deleted.
    StandinCloudTest::TearDown();
    std::filesystem::remove_all(dir_);
  }
  std::string ReadState() {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_, path_;
};

TEST_F(StateFileTest, ConfigurationsSurviveARestart) {
  StandinOptions options;
  options.statePath = path_;
  Start(options);
  ASSERT_EQ(Post(kBase + "/logging/createConfig",
                 R"({"cluster":"c9","instance":"keep","ingestionKey":"top-secret"})", Bearer())
                ->status,
            201);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The state file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  std::string state = ReadState();
  EXPECT_NE(state.find("\"keep\""), std::string::npos);
  // The key itself is not in the file, only enough to compare a later key.
  EXPECT_EQ(state.find("top-secret"), std::string::npos);
  // Only the state file is left in the directory: no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
            1);

  // Same statePath, so the new instance loads what the first one wrote.
  Restart(options);
  json configs = json::parse(Get(kBase + "/logging/getConfigs?cluster=c9", Bearer())->body);
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0]["instanceName"], "keep");
  // The key digest survived, so the same key is still no change.
  ExpectError(Post(kBase + "/logging/modifyConfig",
                   R"({"cluster":"c9","instance":"keep","ingestionKey":"top-secret"})", Bearer()),
              409, "NoChange");
}

TEST_F(StateFileTest, SeedingTwiceAddsTheDemoConfigurationsOnce) {
  StandinOptions options;
  // The parent directory does not exist yet; Bind creates it.
  options.statePath = dir_ + "/new/state.json";  // its directory is made at start
  options.seed = true;
  Start(options);
  // The second start loads the seeded state and seeds again; each type still holds just one demo
  // record.
  Restart(options);
  const std::string auth = Bearer();
  for (std::string type : {"logging", "monitoring"}) {
    json configs = json::parse(Get(kBase + "/" + type + "/getConfigs?cluster=demo", auth)->body);
    ASSERT_EQ(configs.size(), 1u) << type;
    EXPECT_EQ(configs[0]["instanceName"], type == "logging" ? "demo-logdna" : "demo-sysdig");
  }
}

TEST_F(StateFileTest, AnUnreadableStateFileStopsTheStart) {
  // Truncated JSON; the temporary ofstream is flushed and closed at the end of the statement.
  std::ofstream(path_) << "{\"clusters\": [";
  StandinOptions options;
  options.statePath = path_;
  // No clock is given and Run is never called: Bind fails while loading the state.
  StandinCloud cloud(options);
  EXPECT_NE(cloud.Bind().find("not valid"), std::string::npos);
}

TEST_F(StateFileTest, WithoutSeedOrStateOnlyTheEmptyDemoClusterExists) {
  Start();
  const std::string auth = Bearer();
  // The demo cluster exists even unseeded: an empty list, not ClusterNotFound.
  EXPECT_EQ(json::parse(Get(kBase + "/logging/getConfigs?cluster=demo", auth)->body), json::array());
  EXPECT_EQ(json::parse(Get(kBase + "/monitoring/getConfigs?cluster=demo", auth)->body), json::array());
  // With statePath empty, nothing is written to disk.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// The executable prints its address first, so that a script can read it, and stops on SIGTERM.
TEST(StandinCloudExecutable, PrintsItsAddressAndStopsOnTerm) {
  // The same steps run once per scheme; SCOPED_TRACE marks which run failed.
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "https" : "http");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to the pipe's write end, and the child closes the read end
    // it inherits.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // NV_BIN_DIR must be defined by the build to locate the binary.
    std::string exe = std::string(NV_BIN_DIR) + "/standin-cloud";
    std::vector<std::string> args = {exe, "--port", "0", "--quiet", "--plugin-version", "9.9.9"};
    if (tls) args.push_back("--tls");
    std::vector<char*> argv;
    // posix_spawn wants mutable char pointers; args owns the strings and outlives the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    // A minimal environment, so nothing from the test's own environment reaches the child.
    char* envp[] = {path, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns end of file if the child exits before a
    // newline, instead of blocking.
    close(out[1]);

    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string prefix = tls ? "listening on https://127.0.0.1:" : "listening on http://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // stoi reads the leading digits of the port and stops at the first character that is not a
    // digit.
    int port = std::stoi(line.substr(prefix.size()));
    EXPECT_GT(port, 0);

    std::unique_ptr<httplib::ClientImpl> client;
    if (tls) {
      auto secure = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
      secure->enable_server_certificate_verification(false);  // only the scheme is checked here
      client = std::move(secure);
    } else {
      client = std::make_unique<httplib::ClientImpl>("127.0.0.1", port);
    }
    // The listing proves the port from the printed line serves and that --plugin-version was
    // passed through.
    auto res = client->Get("/vexa/list/norvane-service");
    ASSERT_TRUE(res);
    EXPECT_EQ(json::parse(res->body)[0]["version"], "9.9.9");

    // SIGTERM must end the process normally with exit status 0, not kill it by the signal.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace tools::standin
