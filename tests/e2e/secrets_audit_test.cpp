// Every command of both trees, traced to standard error and to a file, on
// success, on error replies and through a token refresh: no access token,
// refresh token, ingestion key or access key, whole or in part, reaches
// standard output, standard error, the trace or any file but the host's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "tests/support/test_server.h"
#include "tests/e2e/plugin_host.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using sdk::rest::testing::TestServer;

const std::string kIngestionKey = "LDNA-INGEST-5e8f0c7a91d3b6";
const std::string kAccessKey = "SYSDIG-ACCESS-93bd27f1c4e0a8";
const std::string kRefreshToken = "audit-refresh-7c1e9b22d4f6053a";
const std::string kRefreshedRefreshToken = "audit-refreshed-51aa08c3e7b94d";
const std::string kSignature = Base64URL("audit-signature-0d9f2b");
const std::string kRefreshedSignature = Base64URL("audit-refreshed-signature-66e1");

// Builds a token whose payload differs by tag in the iam_id, sub and jti claims. Its expiry is
// measured from now: 3600 gives one valid for an hour, and -600 gives one that lapsed ten minutes
// ago. Its issue time is always two minutes back.
std::string AccessToken(std::int64_t expiresIn, const std::string& tag, const std::string& signature) {
  return Jwt({{"iam_id", "tamsor-id-" + tag},
              {"sub", tag + "@example.com"},
              {"jti", tag + "-jti-2b7e151628aed2a6"},
              {"iat", NowSeconds() - 120},
              {"exp", NowSeconds() + expiresIn},
              {"account", {{"bss", "acct-1"}}}},
             signature);
}

// The secret and the parts of it that would give it away: a token's payload
// and signature on their own, a key's halves.
std::vector<std::string> Fragments(const std::string& secret) {
  // Fragments always returns three strings, the whole secret and two pieces. For "h.p.s" they are
  // "p" and "s", and the part before the first dot is never listed. For a dotless ten-character
  // key they are its two five-character halves.
  std::vector<std::string> out = {secret};
  std::size_t first = secret.find('.');
  // A secret with only one dot has no second dot, so it takes the halves branch like a dotless
  // key.
  std::size_t second = first == std::string::npos ? first : secret.find('.', first + 1);
  if (second != std::string::npos) {
    out.push_back(secret.substr(first + 1, second - first - 1));
    out.push_back(secret.substr(second + 1));
  } else {
    out.push_back(secret.substr(0, secret.size() / 2));
    out.push_back(secret.substr(secret.size() / 2));
  }
  return out;
}

// A single plug-in invocation. The ns field is the command path the host runs under, args follow
// it, and input is fed to standard input.
struct CommandLine {
  std::string name;
  std::string ns;
  std::vector<std::string> args;
  std::string input;
};

// Every command of a tree, with the tree's key where the command takes one.
std::vector<CommandLine> Commands(const std::string& tree) {
  const bool monitoring = tree == "monitoring";
  // Each tree has its own key flag and key, so a leak from either tree shows up as its own
  // literal.
  const std::string keyFlag = monitoring ? "--sysdig-access-key" : "--logdna-ingestion-key";
  const std::string& key = monitoring ? kAccessKey : kIngestionKey;
  const std::string config = "nv " + tree + " config";
  const std::vector<std::string> target = {"--cluster", "c1", "--instance", "i1"};
  // The with lambda puts the target flags between the head and the tail. For example,
  // with({"show"}) gives {"show", "--cluster", "c1", "--instance", "i1"}, and a tail such as the
  // key flag lands after "i1".
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail = {}) {
    head.insert(head.end(), target.begin(), target.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The order matters to RunEveryCommand: the first entry must be create, which carries the key,
  // and the second must be list.
  return {
      {tree + " create", config, with({"create"}, {keyFlag, key, "--private-endpoint"}), ""},
      {tree + " list", config, {"list", "--cluster", "c1"}, ""},
      {tree + " ls", config, {"ls", "--cluster", "c1"}, ""},
      {tree + " show", config, with({"show"}), ""},
      {tree + " delete", config, with({"delete"}), "y\n"},
      {tree + " replace instance", config, with({"replace"}, {"--new-instance", "i2", "-f"}), ""},
      {tree + " replace key", config, with({"replace"}, {keyFlag, key}), "yes\n"},
      {tree + " enable private-endpoint", config + " enable", with({"private-endpoint"}, {"--force"}), ""},
      {tree + " enable public-endpoint", config + " enable", with({"public-endpoint"}), "y\n"},
      {tree + " agent discover", "nv " + tree + " agent", with({"discover"}), ""},
  };
}

// Chooses how the fake service answers calls other than the repository listing and the token
// exchange.
enum class ServiceReply { kSuccess, kClientError, kServerError };
// Chooses whether the token exchange returns new tokens or a 400 error.
enum class Identity { kIssues, kRefuses };

class SecretsAuditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server answers on its own thread while Run changes reply_ and identity_ from the test
    // thread. Both sides take mutex_ so a request never sees half-switched modes.
    server_.Handle([this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      Answer(request, response);
    });
  }

  void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    // The repository listing and the token exchange are answered before reply_ is consulted. An
    // error mode therefore hits only service calls, and a refresh still succeeds under it.
    if (path == "/vexa/list/norvane-service") {
      response.set_content(R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])", "application/json");
      return;
    }
    if (path == "/identity/token") {
      if (identity_ == Identity::kRefuses) {
        // Its words quote the tokens it was sent, which the trace must not.
        response.status = 400;
        // The error body embeds the refresh token once and the expired access token twice, so any
        // verbatim echo of it is caught.
        response.set_content(nlohmann::json{{"errorCode", "VEXANIM0408E"},
                                            {"errorMessage", "The refresh token " + kRefreshToken + " expired."},
                                            {"errorDetails", "Sent with Bearer " + expiredToken_ + "; the token " +
                                                                 expiredToken_ + " is not valid."}}
                                 .dump(),
                             "application/json");
        return;
      }
      // The new pair is refreshedToken_ and kRefreshedRefreshToken. Both are audited too, so a
      // refresh cannot leak what it obtained.
      nlohmann::json token = {{"access_token", refreshedToken_},
                              {"refresh_token", kRefreshedRefreshToken},
                              {"token_type", "Bearer"},
                              {"expiration", NowSeconds() + 3600}};
      response.set_content(token.dump(), "application/json");
      return;
    }
    if (reply_ == ServiceReply::kClientError) {
      response.status = 403;
      response.set_content(
          R"({"incidentID":"inc-audit","code":"A403","description":"Not allowed.","recoveryCLI":"Ask."})",
          "application/json");
      return;
    }
    if (reply_ == ServiceReply::kServerError) {
      // A text error body is traced raw: here it quotes, twice, the tokens
      // it was sent.
      const std::string authorization = request.get_header_value("Authorization");
      // Takes the text after the last space of the header. With no Authorization header, rfind
      // gives npos, npos + 1 wraps to 0, and the whole empty value is used.
      const std::string token = authorization.substr(authorization.rfind(' ') + 1);
      response.status = 503;
      response.set_content("<p>down; token " + token + " and " + token + ", refresh " +
                               request.get_header_value("X-Auth-Refresh-Token") + "</p>",
                           "text/html");
      return;
    }
    // Records that carry a key carry the tree's key.
    const std::string& key = path.find("/monitoring/") != std::string::npos ? kAccessKey : kIngestionKey;
    // The record returned by show and most other calls carries the key, so the plug-in must hide a
    // key it receives as well as one it sends.
    nlohmann::json config = {{"namespace", "nv-observe"}, {"instanceName", "i1"},     {"instanceId", "id-1"},
                             {"crn", "crn:1"},             {"agentKey", key},          {"daemonsetName", "agent"},
                             {"agentNamespace", "ns"},     {"privateEndpoint", true}, {"discoveredAgent", false}};
    nlohmann::json body;
    // createConfig answers with the key under "ingestionKey" for both trees, and the key's value
    // still follows the path.
    if (path.ends_with("/createConfig")) {
      body = {{"instanceName", "i1"}, {"instanceId", "id-1"}, {"daemonsetName", "agent"},
              {"ingestionKey", key},  {"privateEndpoint", true}};
    } else if (path.ends_with("/getConfigs")) {
      // getConfigs returns two records, i1 and i2, each carrying the key.
      nlohmann::json other = config;
      other["instanceName"] = "i2";
      body = nlohmann::json::array({config, other});
    } else if (path.ends_with("/removeConfig")) {
      body = {{"message", "Removal started"}, {"level", "info"}};
    } else {
      body = config;
    }
    response.set_content(body.dump(), "application/json");
  }

  // One run, with a fresh host file holding the known tokens.
  ProcessResult Run(const CommandLine& command, const std::string& trace, ServiceReply reply,
                    bool expired = false, Identity identity = Identity::kIssues) {
    {
      std::lock_guard lock(mutex_);
      reply_ = reply;
      identity_ = identity;
    }
    // Rewriting the host file before every run resets it to the known tokens, whatever an earlier
    // run left there. The expired flag swaps in expiredToken_ to force a refresh.
    host_.WriteHostConfig(server_.URL(), expired ? expiredToken_ : accessToken_, kRefreshToken);
    ProcessResult result = host_.Run(server_.URL(), command.ns, command.args, command.input,
                                     {{"SKYRUN_TRACE", trace}, {"IAM_ENDPOINT", server_.URL()}});
    // Each run must end without a signal and without a sanitizer report; only the first 4000
    // characters of standard error are printed on failure.
    EXPECT_EQ(result.signal, 0);
    EXPECT_FALSE(HasSanitizerReport(result.err)) << result.err.substr(0, 4000);
    // Both streams of every run are kept in texts_ for the single audit at the end of the test.
    texts_.push_back({command.name + ": standard output", result.out});
    texts_.push_back({command.name + ": standard error", result.err});
    return result;
  }

  // Every command of both trees on success and on error replies, one
  // refresh that works and one that is refused.
  void RunEveryCommand(const std::string& trace) {
    for (const std::string tree : {"logging", "monitoring"}) {
      for (const CommandLine& command : Commands(tree)) {
        SCOPED_TRACE(command.name);
        // Exit codes expected from every command: 0 on success and 1 on either error reply.
        EXPECT_EQ(Run(command, trace, ServiceReply::kSuccess).status, 0);
        EXPECT_EQ(Run(command, trace, ServiceReply::kClientError).status, 1);
        EXPECT_EQ(Run(command, trace, ServiceReply::kServerError).status, 1);
      }
      const std::vector<CommandLine> commands = Commands(tree);
      const CommandLine& create = commands.front();
      // Create with an expired token must succeed after a refresh. Then list with an expired token
      // against a 503 sends a refreshed token that the HTML body quotes back.
      EXPECT_EQ(Run(create, trace, ServiceReply::kSuccess, true).status, 0);
      EXPECT_EQ(Run(commands[1], trace, ServiceReply::kServerError, true).status, 1);
      // When the refresh is refused, the command fails with status 1 and reports the expired login
      // rather than the identity service's message.
      ProcessResult refused = Run(create, trace, ServiceReply::kSuccess, true, Identity::kRefuses);
      EXPECT_EQ(refused.status, 1);
      EXPECT_THAT(refused.err, HasSubstr("Login token is expired."));
    }
    // Usage errors print help after the key was given.
    CommandLine missing{"usage error", "nv logging config",
                        {"replace", "--cluster", "c1", "--logdna-ingestion-key", kIngestionKey}, ""};
    // Both usage cases exit with 2. In the first, replace names no instance; in the second, the
    // logging tree is given the monitoring key's flag.
    EXPECT_EQ(Run(missing, trace, ServiceReply::kSuccess).status, 2);
    CommandLine foreign{"foreign key flag", "nv logging config",
                        {"create", "--cluster", "c1", "--instance", "i1", "--sysdig-access-key", kAccessKey}, ""};
    EXPECT_EQ(Run(foreign, trace, ServiceReply::kSuccess).status, 2);
  }

  // Every file the plug-in may have written, but the host's own.
  void CollectFiles() {
    // Walks the whole home directory after all runs, so files written by any run are audited once.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host_.Home())) {
      // The host's config file is skipped because it holds the tokens by design.
      if (!entry.is_regular_file() || entry.path() == host_.ConfigFile()) continue;
      texts_.push_back({entry.path().string(), ReadFile(entry.path())});
    }
  }

  void ExpectNoSecret() {
    std::vector<std::string> secrets;
    // Seven secrets with three fragments each give 21 search strings, and every collected text is
    // searched for all of them. The access and expired tokens share a signature, so that fragment
    // is checked twice, which is harmless.
    for (const std::string& secret : {accessToken_, expiredToken_, refreshedToken_, kRefreshToken,
                                      kRefreshedRefreshToken, kIngestionKey, kAccessKey}) {
      for (const std::string& fragment : Fragments(secret)) secrets.push_back(fragment);
    }
    for (const auto& [where, text] : texts_) {
      for (const std::string& secret : secrets) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << where;
      }
    }
  }

  // The secrets did travel where they belong, so their absence above means
  // something.
  void ExpectSecretsWereUsed() {
    // sentKeys[0] tracks the ingestion key and sentKeys[1] the access key. server_.Requests()
    // spans every run of the test, so each flag needs only one matching request.
    bool sentToken = false, sentRefreshed = false, sentKeys[2] = {false, false}, askedIdentity = false;
    for (const auto& request : server_.Requests()) {
      sentToken = sentToken || request.Header("Authorization") == "Bearer " + accessToken_;
      sentRefreshed = sentRefreshed || request.Header("Authorization") == "Bearer " + refreshedToken_;
      sentKeys[0] = sentKeys[0] || request.body.find(kIngestionKey) != std::string::npos;
      sentKeys[1] = sentKeys[1] || request.body.find(kAccessKey) != std::string::npos;
      // Checks that the known refresh token went to the identity service as a refresh_token form
      // field.
      askedIdentity = askedIdentity || request.body.find("refresh_token=" + kRefreshToken) != std::string::npos;
    }
    EXPECT_TRUE(sentToken);
    // sentRefreshed can only be true if a refresh succeeded and a later request carried the token
    // it obtained.
    EXPECT_TRUE(sentRefreshed);
    EXPECT_TRUE(sentKeys[0]);
    EXPECT_TRUE(sentKeys[1]);
    EXPECT_TRUE(askedIdentity);
  }

  PluginHost host_;
  TestServer server_;
  std::mutex mutex_;
  ServiceReply reply_ = ServiceReply::kSuccess;
  Identity identity_ = Identity::kIssues;
  // Members are initialized in declaration order, after the namespace-scope signatures above, so
  // each token is built once per test at fixture construction.
  const std::string accessToken_ = AccessToken(3600, "AUDIT-ACCESS-4d2c", kSignature);
  const std::string expiredToken_ = AccessToken(-600, "AUDIT-EXPIRED-8e51", kSignature);
  // A different signature gives the refreshed token a signature fragment of its own to search for.
  const std::string refreshedToken_ = AccessToken(3600, "AUDIT-REFRESHED-a7f3", kRefreshedSignature);
  // Each entry pairs the label shown on failure with the text to search.
  std::vector<std::pair<std::string, std::string>> texts_;
};

TEST_F(SecretsAuditTest, TraceToStandardError) {
  // With SKYRUN_TRACE set to "true", the trace goes to standard error, so the markers are checked
  // there against every run's standard error combined.
  RunEveryCommand("true");
  std::string err;
  for (const auto& [where, text] : texts_) {
    if (where.ends_with("standard error")) err += text;
  }
  // The trace was written, request dumps and hidden values included.
  EXPECT_THAT(err, HasSubstr("REQUEST:"));
  // These markers prove the trace ran and masked values. Without them, finding no secret could
  // simply mean nothing was traced.
  EXPECT_THAT(err, HasSubstr("Authorization: [PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(err, HasSubstr("ingestionKey=[PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(err, HasSubstr("The IAM token is expired, attempting to refresh"));
  CollectFiles();
  ExpectNoSecret();
  ExpectSecretsWereUsed();
}

TEST_F(SecretsAuditTest, TraceToAFile) {
  // The trace file sits under the home directory, so CollectFiles also audits it for secrets.
  const std::filesystem::path trace = host_.Home() / "trace.log";
  RunEveryCommand(trace.string());
  const std::string traced = ReadFile(trace);
  EXPECT_THAT(traced, HasSubstr("REQUEST:"));
  EXPECT_THAT(traced, HasSubstr("X-Auth-Refresh-Token: [PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(traced, HasSubstr("ingestionKey=[PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(traced, HasSubstr("Updated IAM token successfully."));
  CollectFiles();  // the trace file among them
  ExpectNoSecret();
  ExpectSecretsWereUsed();
}

// The user and password of a URL the user gave (the service's through
// --host or the setting, the repository's, the identity provider's) stay
// hidden in every message and trace line, also when the password holds a
// character that ends a URL's authority and the URL does not parse.
TEST(SecretsAuditURLs, UserInformationOfEveryURLIsHidden) {
  TestServer server;
  server.Handle([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/vexa/list/norvane-service") {
      response.set_content(R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])", "application/json");
    } else if (request.path == "/identity/token") {
      response.status = 503;
      response.set_content("down", "text/plain");
    } else {
      response.set_content("[]", "application/json");
    }
  });
  const std::string address = server.URL().substr(std::string("http://").size());
  const std::string kPassword = "Pw0rdSecret77";
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    // Only the identity-provider cases start with a lapsed token, so those runs must contact the
    // identity endpoint the case supplies. The server answers that endpoint with a 503.
    bool expired = false;
  } cases[] = {
      {"--host", {"--host", "http://alice:" + kPassword + "@" + address}, {}},
      {"--host, a '#' in the password", {"--host", "http://alice:" + kPassword + "#x@" + address}, {}},
      {"--host, a '/' in the password", {"--host", "http://alice:" + kPassword + "/x@" + address}, {}},
      {"--host, a '?' in the password", {"--host", "http://alice:" + kPassword + "?x@127.0.0.1:1"}, {}},
      {"--host with no host after the password", {"--host", "http://alice:" + kPassword + "@"}, {}},
      {"the service setting", {}, {{"TARN_API_DROM_ENDPOINT", "http://alice:" + kPassword + "@" + address}}},
      {"the repository", {}, {{"TARN_PLUGIN_REPO_ENDPOINT", "http://alice:" + kPassword + "@" + address}}},
      {"the repository, a '#' in the password", {},
       {{"TARN_PLUGIN_REPO_ENDPOINT", "http://alice:" + kPassword + "#x@" + address}}},
      {"the identity provider", {}, {{"IAM_ENDPOINT", "http://alice:" + kPassword + "@" + address}}, true},
      {"the identity provider, a '#' in the password", {},
       {{"IAM_ENDPOINT", "http://alice:" + kPassword + "#x@" + address}}, true},
  };
  for (const Case& c : cases) {
    // Each case runs three ways: with no trace, with the trace on standard error, and with the
    // trace written to a file. Each combination gets a fresh host.
    for (const std::string trace : {"", "true", "file"}) {
      SCOPED_TRACE(c.name + ", trace " + trace);
      PluginHost host;
      host.WriteHostConfig(server.URL(),
                           Jwt({{"sub", "u"}, {"exp", NowSeconds() + (c.expired ? -60 : 3600)}}), "refresh");
      const std::filesystem::path file = host.Home() / "trace.log";
      ProcessOptions options = host.Options(server.URL(), "nv logging config");
      for (const auto& [name, value] : c.env) options.env.Set(name, value);
      options.env.Set("SKYRUN_TRACE", trace == "file" ? file.string() : trace);
      // The setting would take the place of --host.
      if (!c.args.empty()) options.env.Unset("TARN_API_DROM_ENDPOINT");
      // The case's own flags go after the list arguments.
      std::vector<std::string> args = {"list", "--cluster", "c1"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      ProcessResult result = RunProcess(kPluginExecutable, args, options);
      EXPECT_FALSE(HasSanitizerReport(result.err)) << result.err.substr(0, 4000);
      for (const auto& [where, text] : {std::pair<std::string, std::string>{"standard output", result.out},
                                        {"standard error", result.err},
                                        {"the trace file", ReadFile(file)}}) {
        // Only the password is searched for, in both output streams and in the trace file, which
        // is read even when no trace was configured.
        EXPECT_EQ(text.find(kPassword), std::string::npos) << where << ":\n" << text.substr(0, 6000);
      }
      // The hidden-value marker is required only when tracing to standard error, the one mode
      // where that stream is sure to hold trace lines.
      if (trace == "true") EXPECT_THAT(result.err, HasSubstr("[PRIVATE DATA HIDDEN]"));
    }
  }
}

}  // namespace
}  // namespace e2e
