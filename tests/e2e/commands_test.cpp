// Every configuration command as the host runs it, against a scripted service
// that records each request: exact requests, exact output, exit statuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "tests/support/test_server.h"
#include "tests/e2e/plugin_host.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The token was issued a minute ago and expires expiresIn seconds from now; its account claim is
// what the header check expects as X-Auth-Resource-Account.
std::string Token(std::int64_t expiresIn) {
  return Jwt({{"iam_id", "tamsor-id-demo"},
              {"sub", "demo@example.com"},
              {"iat", NowSeconds() - 60},
              {"exp", NowSeconds() + expiresIn},
              {"account", {{"bss", "acct-1"}}}});
}

// A distinctive value, so tests can check it is sent as the refresh header and never printed or
// traced.
constexpr const char* kRefreshSecret = "REFRESH-SECRET-VALUE";

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A token good for an hour, so it is not close to expiry during any run.
    WriteHostConfig(Token(3600));
    // The handler runs on the server's threads, hence the lock around listing_ and reply_. The
    // plug-in listing path always gets listing_, and every other path gets the current reply_.
    server_.Handle([this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      if (request.path == "/vexa/list/norvane-service") {
        response.set_content(listing_, "application/json");
        return;
      }
      response.status = reply_.status;
      response.set_content(reply_.body, "application/json");
    });
  }

  void WriteHostConfig(const std::string& jwt, const std::string& locale = "") {
    token_ = jwt;
    // token_ is kept so tests can compare the Authorization header and search output for the
    // token.
    host_.WriteHostConfig(server_.URL(), jwt, kRefreshSecret, locale);
  }

  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    // Sets the answer for every later service request until called again.
    reply_ = {status, std::move(body)};
  }

  // extraEnv_ is read on each run, so a test sets it before the runs it should affect.
  ProcessResult Run(const std::string& ns, const std::vector<std::string>& args, const std::string& input = "") {
    return host_.Run(server_.URL(), ns, args, input, extraEnv_);
  }

  // The service requests, without the plug-in listing.
  std::vector<sdk::rest::testing::RecordedRequest> ServiceRequests() const {
    std::vector<sdk::rest::testing::RecordedRequest> out;
    for (auto& r : server_.Requests()) {
      // Listing requests are left out so counts and the last request reflect only the command's
      // own calls.
      if (r.target != "/vexa/list/norvane-service") out.push_back(r);
    }
    return out;
  }

  PluginHost host_;
  std::string token_;
  sdk::rest::testing::TestServer server_;
  std::mutex mutex_;
  struct {
    int status = 200;
    std::string body = "{}";
  } reply_;
  // The notice test shows a higher listed version producing a notice; with this listing the other
  // tests expect none.
  std::string listing_ = R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])";
  std::vector<std::pair<std::string, std::string>> extraEnv_;
};

struct CommandCase {
  std::string name;
  std::string ns;
  std::vector<std::string> args;
  std::string input;
  std::string reply;  // the service's 200 body
  std::string method;
  std::string target;
  std::string body;  // request body; empty for GET
  // The exact standard output expected.
  std::string out;
};

// The second entry leaves out several fields, which the table shows as blank or false; an empty
// agentNamespace is blank too.
const char kTwoConfigs[] =
    R"([{"namespace":"nv-observe","instanceName":"log-a","instanceId":"id-a","crn":"crn:a","agentKey":"k",)"
    R"("daemonsetName":"d","agentNamespace":"","privateEndpoint":true,"discoveredAgent":false},)"
    R"({"instanceName":"log-bb","instanceId":"id-b","crn":"crn:b","agentNamespace":"ns-b","discoveredAgent":true}])";
// A single object: a list reply holding only this entry is printed as details rather than a table.
const char kOneConfig[] =
    R"({"instanceName":"log-a","instanceId":"id-a","crn":"crn:a","agentNamespace":"","privateEndpoint":true})";

// The empty headers: the label column's width and three spaces, then three more.
const char kDetails[] =
    "                       \n"
    "Instance name:      log-a   \n"
    "Instance ID:        id-a   \n"
    "CRN:                crn:a   \n"
    "Agent Namespace:    -   \n"
    "Private Endpoint:   true   \n"
    "Discovered Agent:   false   \n";

TEST_F(CommandsTest, EachCommandSendsItsRequestAndPrintsItsResult) {
  const std::string base = "/global/v2/norvane/";
  // Besides the request for each command, the list cases show the cluster value trimmed (" c1 "
  // sent as c1) and query text escaped (c 1/& becomes c+1%2F%26).
  const CommandCase cases[] = {
      {"create, logging, minimal", "nv logging config", {"create", "--cluster", " c1 ", "--instance", "i1"}, "", "{}",
       "POST", base + "logging/createConfig", R"({"cluster":"c1","instance":"i1"})",
       "Creating configuration...\nOK\n"},
      {"create, monitoring, key and private",
       "nv monitoring config",
       {"create", "--cluster", "c1", "--instance", "i1", "--sysdig-access-key", "sk", "--private-endpoint"},
       "",
       "{}",
       "POST",
       base + "monitoring/createConfig",
       R"({"cluster":"c1","instance":"i1","ingestionKey":"sk","privateEndpoint":true})",
       "Creating configuration...\nOK\n"},
      {"list, none", "nv logging config", {"list", "--cluster", "c 1/&"}, "", "[]", "GET",
       base + "logging/getConfigs?cluster=c+1%2F%26", "", "Listing configurations...\n\nOK\nNo configurations were found.\n"},
      {"ls, two, as a table", "nv monitoring config", {"ls", "--cluster", "c1"}, "", kTwoConfigs, "GET",
       base + "monitoring/getConfigs?cluster=c1", "",
       "Listing configurations...\n\nOK\n"
       "Instance name   Instance ID   CRN     Agent Namespace   Private Endpoint   Discovered Agent   \n"
       "log-a           id-a          crn:a                     true               false   \n"
       "log-bb          id-b          crn:b   ns-b              false              true   \n"},
      {"list, one, as details", "nv logging config", {"list", "--cluster", "c1"}, "", std::string("[") + kOneConfig + "]",
       "GET", base + "logging/getConfigs?cluster=c1", "", std::string("Listing configurations...\n\nOK\n") + kDetails},
      {"show", "nv logging config", {"show", "--cluster", "c1", "--instance", "log-a"}, "", kOneConfig, "GET",
       base + "logging/getConfig?cluster=c1&instance=log-a", "", std::string("OK\n") + kDetails},
      {"show, no instance in reply", "nv monitoring config", {"show", "--cluster", "c1", "--instance", "x"}, "", "{}",
       "GET", base + "monitoring/getConfig?cluster=c1&instance=x", "", "OK\nNo configurations were found.\n"},
      {"delete, forced, with message", "nv logging config", {"delete", "--cluster", "c1", "--instance", "i1", "--force"},
       "", R"({"message":"Removal started","level":""})", "POST", base + "logging/removeConfig",
       R"({"cluster":"c1","instance":"i1"})", "              \nMessage:   Removal started   \nLevel:     -   \nOK\n"},
      {"delete, -f, empty message", "nv monitoring config", {"delete", "--cluster", "c1", "--instance", "i1", "-f"}, "",
       "{}", "POST", base + "monitoring/removeConfig", R"({"cluster":"c1","instance":"i1"})", "OK\n"},
      {"delete, confirmed by piped yes", "nv logging config", {"delete", "--cluster", "c1", "--instance", "i1"},
       "YES\n", "{}", "POST", base + "logging/removeConfig", R"({"cluster":"c1","instance":"i1"})",
       "When you run this command, the configuration for the service instance: i1 is deleted from cluster: c1? "
       "[y/N]> YES\nOK\n"},
      {"replace, new instance and key", "nv logging config",
       {"replace", "--cluster", "c1", "--instance", "i1", "--new-instance", "i2", "--logdna-ingestion-key", "lk"},
       "maybe\ny\n", "{}", "POST", base + "logging/modifyConfig",
       R"({"cluster":"c1","instance":"i1","ingestionKey":"lk","newInstance":"i2"})",
       "When you run this command, the configuration for the service instance: i1 will be replaced with the service "
       "instance: i2 on cluster: c1? [y/N]> maybe\nPlease enter 'y', 'n', 'yes' or 'no'.\n"
       "When you run this command, the configuration for the service instance: i1 will be replaced with the service "
       "instance: i2 on cluster: c1? [y/N]> y\nOK\n"},
      {"replace, key only", "nv monitoring config",
       {"replace", "--cluster", "c1", "--instance", "i1", "--sysdig-access-key", "sk"}, "y\n", "{}", "POST",
       base + "monitoring/modifyConfig", R"({"cluster":"c1","instance":"i1","ingestionKey":"sk"})",
       "When you run this command, the configuration for the service instance: i1 on cluster: c1 will begin to use "
       "the new ingestion key provided? [y/N]> y\nOK\n"},
      {"replace, forced, nothing", "nv logging config", {"replace", "--cluster", "c1", "--instance", "i1", "--force"},
       "", "{}", "POST", base + "logging/modifyConfig", R"({"cluster":"c1","instance":"i1"})", "OK\n"},
      {"private endpoint, forced", "nv logging config enable",
       {"private-endpoint", "--cluster", "c1", "--instance", "i1", "--force"}, "", "{}", "POST",
       base + "logging/modifyConfig", R"({"cluster":"c1","instance":"i1","privateEndpoint":true})", "OK\n"},
      {"public endpoint, confirmed", "nv monitoring config enable",
       {"public-endpoint", "--cluster", "c1", "--instance", "i1"}, "y\n", "{}", "POST",
       base + "monitoring/modifyConfig", R"({"cluster":"c1","instance":"i1"})",
       "Do you want to use the public endpoint for the service instance: i1 on cluster: c1? [y/N]> y\nOK\n"},
      {"discover without instance", "nv monitoring agent", {"discover", "--cluster", "c1"}, "", "{}", "POST",
       base + "monitoring/discoverAgent", R"({"cluster":"c1"})", "Discovering configuration...\nOK\n"},
  };
  // One server serves every case and its requests pile up, so the count before each run finds the
  // one new request.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = ServiceRequests().size();
    Reply(200, c.reply);
    ProcessResult result = Run(c.ns, c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    // Prompts and their echoed answers appear in out, so a successful run must leave standard
    // error empty.
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    auto requests = ServiceRequests();
    ASSERT_EQ(requests.size(), before + 1);
    const auto& request = requests.back();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.target, c.target);
    EXPECT_EQ(request.body, c.body);
    // Every request carries the token, the refresh value, the account from the token and a region
    // header.
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + token_);
    EXPECT_EQ(request.Header("X-Auth-Refresh-Token"), kRefreshSecret);
    EXPECT_EQ(request.Header("X-Auth-Resource-Account"), "acct-1");
    EXPECT_EQ(request.Header("X-Region"), "tm-east");
  }
}

TEST_F(CommandsTest, RefusedOrUnansweredConfirmationSendsNothing) {
  // An empty line, an explicit no, and input closed before any answer all count as refusal.
  const std::pair<std::string, std::string> inputs[] = {{"empty answer", "\n"}, {"no", "n\n"}, {"closed input", ""}};
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    ProcessResult result = Run("nv logging config", {"delete", "--cluster", "c1", "--instance", "i1"}, input);
    EXPECT_EQ(result.err, "FAILED\nOperation cancelled\n\n");
    EXPECT_EQ(result.status, 1);
  }
  // None of the three runs may reach the service.
  EXPECT_TRUE(ServiceRequests().empty());
}

TEST_F(CommandsTest, MissingRequiredFlagsFailBeforeAnythingIsSent) {
  ProcessResult result = Run("nv logging config", {"show", "--cluster", "c1"});
  // Status 2 marks incorrect usage, unlike 1 for a failure after parsing.
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.err, ::testing::StartsWith("FAILED\nIncorrect usage. The '--instance < instance name or ID >' "
                                                "flag is required.\n\n"));
  EXPECT_THAT(result.out, HasSubstr("USAGE:"));
  // The other tree's key flag is not a flag of this command.
  result = Run("nv logging config", {"create", "--cluster", "c1", "--instance", "i", "--sysdig-access-key", "k"});
  // The monitoring tree's key flag is unknown to the logging create command, which is also a usage
  // error.
  EXPECT_EQ(result.status, 2);
  // Neither usage error sent a request.
  EXPECT_TRUE(ServiceRequests().empty());
}

TEST_F(CommandsTest, ServiceErrorIsShownAfterFailed) {
  // The description and the incident ID from the error body must both appear in the error output.
  Reply(404, R"({"incidentID":"inc-1","code":"E404","description":"The cluster could not be found."})");
  ProcessResult result = Run("nv logging config", {"create", "--cluster", "nope", "--instance", "i1"});
  // The progress line comes before the request, so it stays on standard output after the failure.
  EXPECT_EQ(result.out, "Creating configuration...\n");
  EXPECT_THAT(result.err, ::testing::StartsWith("FAILED\n"));
  EXPECT_THAT(result.err, HasSubstr("The cluster could not be found."));
  EXPECT_THAT(result.err, HasSubstr("inc-1"));
  EXPECT_EQ(result.status, 1);
}

TEST_F(CommandsTest, UpdateNoticeIsShownOnceAndAnUnreachableRepositoryCostsNothing) {
  // A higher version in the listing makes the first run print the update notice.
  listing_ = R"([{"version":"1.0.62","updated":"2026-01-01T00:00:00Z"}])";
  Reply(200, "[]");
  const std::string notice =
      "\nPlugin version 1.0.62 is now available. To update run: skyrun plugin update nv\n\n";
  ProcessResult first = Run("nv logging config", {"list", "--cluster", "c1"});
  EXPECT_EQ(first.out, notice + "Listing configurations...\n\nOK\nNo configurations were found.\n");
  // The notice is not repeated on the next run.
  ProcessResult second = Run("nv logging config", {"list", "--cluster", "c1"});
  EXPECT_EQ(second.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");

  // An endpoint nothing is expected to listen on, and a last-checked time that cannot be parsed,
  // must not break the command.
  extraEnv_ = {{"TARN_PLUGIN_REPO_ENDPOINT", "http://127.0.0.1:1"},
               {"TARN_LATEST_PROD_VERSION_CHECKED", "not a time"}};
  ProcessResult unreachable = Run("nv logging config", {"list", "--cluster", "c1"});
  EXPECT_EQ(unreachable.out, "Listing configurations...\n\nOK\nNo configurations were found.\n");
  // The failed check writes nothing, not even a warning.
  EXPECT_EQ(unreachable.err, "");
}

TEST_F(CommandsTest, SecretsNeverReachOutputOrTrace) {
  const std::filesystem::path traceFile = host_.Home() / "trace.log";
  // A trace setting other than empty, false or true is taken as a file path.
  extraEnv_ = {{"SKYRUN_TRACE", traceFile.string()}};
  Reply(200, "{}");
  ProcessResult create = Run("nv logging config",
                             {"create", "--cluster", "c1", "--instance", "i1", "--logdna-ingestion-key", "INGEST-KEY"});
  ProcessResult replace = Run("nv monitoring config", {"replace", "--cluster", "c1", "--instance", "i1",
                                                        "--sysdig-access-key", "ACCESS-KEY-VALUE", "-f"});
  const std::string trace = ReadFile(traceFile);
  EXPECT_THAT(trace, HasSubstr(">>createConfig()"));
  // The trace shows the key masked and the rest of the request body in clear.
  EXPECT_THAT(trace, HasSubstr("ingestionKey=[PRIVATE DATA HIDDEN]  instance=i1 privateEndpoint=false"));
  for (const std::string& secret :
       {std::string("INGEST-KEY"), std::string("ACCESS-KEY-VALUE"), std::string(kRefreshSecret),
        token_.substr(token_.find('.') + 1)}) {
    // Each secret is looked for in the trace and in both streams of both runs.
    for (const std::string& text : {trace, create.out, create.err, replace.out, replace.err}) {
      EXPECT_THAT(text, Not(HasSubstr(secret))) << secret;
    }
  }
}

TEST_F(CommandsTest, HostLocaleTranslatesHelpAndMessages) {
  Reply(200, "[]");
  ProcessResult english = Run("nv logging config", {"list", "--cluster", "c1"});
  ProcessResult englishHelp = Run("nv", {"help"});
  // Each of these locales must change both the list output and the help, and drop the English
  // texts.
  for (const std::string locale : {"de_DE", "ja_JP", "zh_Hant"}) {
    SCOPED_TRACE(locale);
    WriteHostConfig(token_, locale);
    ProcessResult list = Run("nv logging config", {"list", "--cluster", "c1"});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out, english.out);
    EXPECT_THAT(list.out, Not(HasSubstr("No configurations were found.")));
    ProcessResult help = Run("nv", {"help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out, englishHelp.out);
    EXPECT_THAT(help.out, Not(HasSubstr("Manage LogDNA logging configurations for a cluster.")));
  }
  // An unknown locale makes the command fail and name the locale.
  WriteHostConfig(token_, "xx_YY");
  ProcessResult unknown = Run("nv logging config", {"list", "--cluster", "c1"});
  EXPECT_NE(unknown.status, 0);
  EXPECT_THAT(unknown.out + unknown.err, HasSubstr("xx_YY"));
}

}  // namespace
}  // namespace e2e
