/*
 * Runs RunSkyrun end to end against a scratch directory made fresh for each test, which holds the
 * config home, a fake plug-in shell script with its metadata file and, for login tests, a
 * StandinCloud server on a background thread. Each test calls Run with in-memory streams, then
 * checks the exit status, the captured text, the config.json written under cfg, and the "started"
 * log. The script writes that log only when it is run for something other than SendMetadata.
 * StartCloud must come before any login, and TearDown stops the server and joins its thread before
 * deleting the directory.
 */
#include "tools/skyrun/commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/skyrun/token_claims.h"
#include "tools/standin-cloud/standin_cloud.h"

namespace tools::skyrun {
namespace {

using json = nlohmann::json;

// Answers SendMetadata from a file and otherwise records how it was started.
constexpr const char* kFakePlugin = R"(#!/bin/sh
if [ "$#" -eq 1 ] && [ "$1" = SendMetadata ]; then
  cat "$FAKE_METADATA"
  [ -n "$FAKE_METADATA_ERR" ] && printf '%s\n' "$FAKE_METADATA_ERR" >&2
  exit "${FAKE_METADATA_EXIT:-0}"
fi
{
  printf 'ns=%s\n' "$SKYRUN_PLUGIN_NAMESPACE"
  printf 'cli=%s\n' "$SKYRUN_CLI"
  printf 'env=%s %s %s %s\n' "$TARN_API_DROM_ENDPOINT" "$TARN_PLUGIN_REPO_ENDPOINT" \
    "$TARN_PLUGIN_REPO_STAGE_ENDPOINT" "$IAM_ENDPOINT"
  for arg in "$@"; do printf 'arg=%s\n' "$arg"; done
} > "$FAKE_LOG"
if [ -n "$FAKE_ECHO_STDIN" ]; then read -r line; printf 'got=%s\n' "$line"; fi
if [ "$FAKE_EXIT" = term ]; then kill -TERM $$; fi
exit "${FAKE_EXIT:-0}"
)";

// The reply the fake plug-in prints for SendMetadata. Its namespaces are listed deepest first,
// with "lg" as an alias of "nv logging". Its version prints as 1.0.61 in plugin list, and its
// MinCliVersion 0.18.2 is below kHostVersion 1.0.0, so the host accepts it.
const json kMetadata = json::parse(R"({
  "Name": "norvane-service", "Aliases": ["nv"],
  "Version": {"Major": 1, "Minor": 0, "Build": 61},
  "MinCliVersion": {"Major": 0, "Minor": 18, "Build": 2},
  "Namespaces": [
    {"ParentName": "", "Name": "nv logging config enable", "Aliases": null, "Description": "", "Stage": ""},
    {"ParentName": "", "Name": "nv logging config", "Aliases": null, "Description": "", "Stage": ""},
    {"ParentName": "", "Name": "nv logging", "Aliases": ["lg"], "Description": "", "Stage": ""},
    {"ParentName": "", "Name": "nv", "Aliases": [], "Description": "", "Stage": ""}
  ],
  "Commands": [], "SDKVersion": {"Major": 0, "Minor": 4, "Build": 0}, "DelegateBashCompletion": true
})");

// The result of one RunSkyrun call: its exit status and both streams as text.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// How the fake plug-in was started.
struct Start {
  // ns and cli come from SKYRUN_PLUGIN_NAMESPACE and SKYRUN_CLI. env is the four endpoint
  // variables joined by single spaces, so with all four unset it reads "   " (three spaces).
  std::string ns, cli, env;
  // One entry per arg= line, so an argument holding a space such as "a b" stays whole.
  std::vector<std::string> args;
};

class SkyrunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and is then used as the
    // root path.
    char pattern[] = "/tmp/skyrun-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // env_ is the entire environment RunSkyrun sees. SKYRUN_PLUGIN_PATH names a single file here,
    // and one test later points it at a directory instead; the FAKE_* variables are read only by
    // the script.
    env_ = {{"PATH", "/usr/bin:/bin"},
            {"HOME", root_ + "/home"},
            {"SKYRUN_CONFIG_HOME", root_ + "/cfg"},
            {"SKYRUN_PLUGIN_PATH", root_ + "/plugin"},
            {"FAKE_METADATA", root_ + "/metadata.json"},
            {"FAKE_LOG", root_ + "/started"}};
    WritePlugin(root_ + "/plugin", kMetadata);
  }
  void TearDown() override {
    // cloud_ is set only when StartCloud ran. Stop comes before join so that the thread's Run call
    // can return.
    if (cloud_) {
      cloud_->Stop();
      cloudThread_.join();
    }
    std::filesystem::remove_all(root_);
  }

  // Writes the script to path and makes it executable. It also rewrites the one shared
  // metadata.json, which every copy of the script reads through FAKE_METADATA.
  void WritePlugin(const std::string& path, const json& metadata) {
    std::ofstream(path) << kFakePlugin;
    chmod(path.c_str(), 0755);
    std::ofstream(root_ + "/metadata.json") << metadata.dump();
  }

  Outcome Run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Outcome outcome;
    // selfExe is root/bin/skyrun, a path that only exists once a test creates bin; the
    // beside-skyrun lookup test relies on it.
    outcome.status = RunSkyrun(args, env_, root_ + "/bin/skyrun", out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  // Parses the fake plug-in's log by line prefix; rfind(prefix, 0) == 0 is a starts-with test. A
  // missing log yields an empty Start.
  Start Started() {
    Start start;
    std::ifstream in(root_ + "/started");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ns=", 0) == 0) start.ns = line.substr(3);
      if (line.rfind("cli=", 0) == 0) start.cli = line.substr(4);
      if (line.rfind("env=", 0) == 0) start.env = line.substr(4);
      if (line.rfind("arg=", 0) == 0) start.args.push_back(line.substr(4));
    }
    return start;
  }

  std::string StartCloud(tools::standin::StandinOptions options = {}) {
    // These overwrite whatever the caller put in options, so the server always accepts the client
    // id and secret skyrun sends by default.
    options.clientId = "sr";  // the client skyrun registers by default
    options.clientSecret = "sr";
    cloud_ = std::make_unique<tools::standin::StandinCloud>(options);
    // Bind reports success with an empty string.
    EXPECT_EQ(cloud_->Bind(), "");
    cloudThread_ = std::thread([this] { cloud_->Run(); });
    while (!cloud_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return cloud_->BaseURL();
  }

  json ConfigFile() {
    std::ifstream in(root_ + "/cfg/config.json");
    // With allow_exceptions false, a missing or malformed file yields a discarded value instead of
    // throwing, so tests fail on their is_object or key checks.
    return json::parse(in, nullptr, false);
  }

  std::string root_;
  Environment env_;
  std::unique_ptr<tools::standin::StandinCloud> cloud_;
  std::thread cloudThread_;
};

TEST_F(SkyrunTest, LoginWritesTheHostConfiguration) {
  const std::string url = StartCloud();
  // The trailing slash is given on purpose: the stored APIEndpoint must come back without it.
  Outcome login = Run({"login", "--endpoint", url + "/", "-u", "ada@example.com", "-r", "tm-central"});
  ASSERT_EQ(login.status, 0) << login.err;

  struct stat st {};
  ASSERT_EQ(stat((root_ + "/cfg").c_str(), &st), 0);
  // The config directory must be private to the owner (0700) and the file readable only by them
  // (0600).
  EXPECT_EQ(st.st_mode & 0777, 0700);
  ASSERT_EQ(stat((root_ + "/cfg/config.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  json config = ConfigFile();
  ASSERT_TRUE(config.is_object());
  EXPECT_EQ(config["APIEndpoint"], url);  // without the trailing slash
  EXPECT_EQ(config["IAMEndpoint"], url);
  EXPECT_EQ(config["Region"], "tm-central");
  EXPECT_EQ(config["RegionID"], "tm-central");
  EXPECT_EQ(config["SDKVersion"], "0.4.0");
  // LoginAt must be an actual time, not the zero time.
  EXPECT_NE(config["LoginAt"], "0001-01-01T00:00:00Z");
  const std::string token = config["IAMToken"];
  // The token is stored with its "Bearer " prefix, which is why later parts of the test skip the
  // first seven characters.
  ASSERT_EQ(token.rfind("Bearer ", 0), 0u);
  const std::string refresh = config["IAMRefreshToken"];
  EXPECT_FALSE(refresh.empty());
  json claims = TokenClaims(token);
  EXPECT_EQ(claims["email"], "ada@example.com");
  EXPECT_EQ(config["Account"]["GUID"], claims["account"]["bss"]);
  EXPECT_EQ(config["Account"]["Owner"], "ada@example.com");

  // Nothing secret on the console.
  EXPECT_EQ(login.out.find(token.substr(7, 40)), std::string::npos);
  // Neither the access token nor the refresh token may appear in the console output.
  EXPECT_EQ(login.out.find(refresh), std::string::npos);
  // The "User:" label is padded to a fixed column, so this match depends on the exact spacing.
  EXPECT_NE(login.out.find("User:           ada@example.com"), std::string::npos) << login.out;

  // The stored token is one the service accepts.
  httplib::Client client("127.0.0.1", cloud_->port());
  // Sends the stored token, prefix included, as the Authorization header to prove that the server
  // accepts it.
  auto res = client.Get("/global/v2/norvane/logging/getConfigs?cluster=demo", {{"Authorization", token}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST_F(SkyrunTest, LoginAgainKeepsSettingsAndTheEndpoint) {
  const std::string url = StartCloud();
  std::filesystem::create_directories(root_ + "/cfg");
  std::ofstream(root_ + "/cfg/config.json")
      << R"({"APIEndpoint": ")" + url + R"(", "Locale": "de_DE", "Trace": "true"})";
  Outcome login = Run({"login"});
  ASSERT_EQ(login.status, 0) << login.err;
  json config = ConfigFile();
  EXPECT_EQ(config["Locale"], "de_DE");
  EXPECT_EQ(config["Trace"], "true");
  EXPECT_EQ(config["Region"], "tm-east");
  EXPECT_EQ(TokenClaims(config["IAMToken"])["email"], "demo@example.com");
}

TEST_F(SkyrunTest, FailedLoginsLeaveNoConfiguration) {
  const std::string url = StartCloud();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"login", "--endpoint", url, "--client-secret", "wrong"}, 1, "(VEXANIM0301E)"},
      {{"login", "--endpoint", url, "-p", ""}, 1, "(VEXANIM0602E)"},
      {{"login", "--endpoint", "http://127.0.0.1:1"}, 1, "Unable to reach http://127.0.0.1:1"},
      {{"login", "--endpoint", "ftp://example.com"}, 1, "is not an http or https URL"},
      {{"login"}, 2, "no endpoint"},
      {{"login", "--endpoint"}, 2, "needs a value"},
      {{"login", "--bogus", "x"}, 2, "unknown flag"},
  };
  // No case writes config.json, so the cases do not affect each other. Server and network failures
  // exit with 1 and usage errors with 2, and either way stderr starts with "FAILED\n".
  for (const Case& c : cases) {
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.err.rfind("FAILED\n", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(root_ + "/cfg/config.json")) << c.message;
  }
}

TEST_F(SkyrunTest, TargetAndLogoutChangeOnlyTheirKeys) {
  const std::string url = StartCloud();
  ASSERT_EQ(Run({"login", "--endpoint", url}).status, 0);
  json before = ConfigFile();

  // target -r changes only Region and RegionID; the token and the account must stay as they were.
  Outcome target = Run({"target", "-r", "tm-west"});
  ASSERT_EQ(target.status, 0) << target.err;
  EXPECT_NE(target.out.find("Region:         tm-west"), std::string::npos) << target.out;
  json after = ConfigFile();
  EXPECT_EQ(after["Region"], "tm-west");
  EXPECT_EQ(after["RegionID"], "tm-west");
  EXPECT_EQ(after["IAMToken"], before["IAMToken"]);
  EXPECT_EQ(after["Account"], before["Account"]);

  // An empty --region= value and a positional word are both usage errors.
  EXPECT_EQ(Run({"target", "--region="}).status, 2);
  EXPECT_EQ(Run({"target", "eu"}).status, 2);

  // logout blanks the tokens and the account GUID but keeps the endpoint and region, so a later
  // login can reuse them.
  ASSERT_EQ(Run({"logout"}).status, 0);
  json loggedOut = ConfigFile();
  EXPECT_EQ(loggedOut["IAMToken"], "");
  EXPECT_EQ(loggedOut["IAMRefreshToken"], "");
  EXPECT_EQ(loggedOut["Account"]["GUID"], "");
  EXPECT_EQ(loggedOut["APIEndpoint"], url);
  EXPECT_EQ(loggedOut["Region"], "tm-west");
  EXPECT_NE(Run({"target"}).out.find("User:           Not logged in"), std::string::npos);
}

// "skyrun config" writes the settings the plug-in reads from the host file,
// as a full write of the record: other values kept, SDKVersion stamped.
TEST_F(SkyrunTest, ConfigWritesTheHostSettings) {
  std::filesystem::create_directories(root_ + "/cfg");
  std::ofstream(root_ + "/cfg/config.json")
      << R"({"APIEndpoint": "https://api.example", "Region": "tm-central", "Locale": "de_DE", "SDKVersion": "0.1.0"})";
  struct Case {
    std::vector<std::string> args;
    std::string key;
    std::string value;
  };
  // The cases run in order against one file, each overwriting the last, and each checks only its
  // own key plus the three that must survive. The locale is normalised ("zh-hant" becomes
  // zh_Hant), CLEAR empties it, and TRUE is lowercased. A trace path has its "logs/.." collapsed.
  const std::vector<Case> cases = {
      {{"config", "--locale", "ja_JP"}, "Locale", "ja_JP"},
      {{"config", "--locale=zh-hant"}, "Locale", "zh_Hant"},  // the case and separator the plug-in needs
      {{"config", "--locale", "CLEAR"}, "Locale", ""},
      {{"config", "--color", "TRUE"}, "ColorEnabled", "true"},
      {{"config", "--color", "false"}, "ColorEnabled", "false"},
      {{"config", "--trace", "true"}, "Trace", "true"},
      {{"config", "--trace", "False"}, "Trace", "false"},
      {{"config", "--trace", root_ + "/logs/../trace.log"}, "Trace", root_ + "/trace.log"},
  };
  for (const Case& c : cases) {
    // Labels every failure inside the loop with the arguments of its case.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome outcome = Run(c.args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // A successful write prints "OK" and a blank line before anything else.
    EXPECT_EQ(outcome.out.rfind("OK\n\n", 0), 0u) << outcome.out;
    json config = ConfigFile();
    EXPECT_EQ(config[c.key], c.value);
    EXPECT_EQ(config["APIEndpoint"], "https://api.example");
    EXPECT_EQ(config["Region"], "tm-central");
    EXPECT_EQ(config["SDKVersion"], "0.4.0");
  }

  // A relative trace path names the same file from every directory.
  Outcome relative = Run({"config", "--trace", "t.log"});
  ASSERT_EQ(relative.status, 0);
  // A relative trace path is stored as an absolute path, resolved against the test process's
  // working directory.
  EXPECT_EQ(ConfigFile()["Trace"], (std::filesystem::current_path() / "t.log").string());

  // Several at once, and the settings shown without flags.
  ASSERT_EQ(Run({"config", "--locale", "fr_FR", "--color", "true", "--trace", "false"}).status, 0);
  Outcome shown = Run({"config"});
  EXPECT_EQ(shown.status, 0);
  // With no flags the settings are printed in a fixed order, with labels padded to ten characters.
  EXPECT_EQ(shown.out, "Locale:   fr_FR\nColor:    true\nTrace:    false\n");
}

TEST_F(SkyrunTest, ConfigRefusesWhatThePluginCannotUse) {
  std::filesystem::create_directories(root_ + "/cfg");
  // This exact text is compared byte for byte after each refused run, to show that nothing was
  // rewritten.
  const std::string file = R"({"Locale": "de_DE", "ColorEnabled": "true"})";
  std::ofstream(root_ + "/cfg/config.json") << file;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      // The plug-in has no catalogue for it and would fail every command.
      {{"config", "--locale", "en_GB"}, "'en_GB' is not a supported locale. Use one of de_DE, en_US,"},
      {{"config", "--locale", ""}, "'' is not a supported locale"},
      {{"config", "--color", "yes"}, "--color takes true or false, not 'yes'."},
      {{"config", "--trace", ""}, "--trace takes true, false or a file path."},
      // Nothing is written when any flag is refused.
      {{"config", "--color", "false", "--locale", "xx"}, "'xx' is not a supported locale"},
      {{"config", "--locale"}, "needs a value"},
      {{"config", "ja_JP"}, "unknown flag or argument 'ja_JP'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome outcome = Run(c.args);
    // Every refusal is a usage error: status 2 and a "FAILED\nIncorrect usage: " prefix. This
    // holds even when an earlier flag in the same run was valid.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err.rfind("FAILED\nIncorrect usage: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    std::ifstream in(root_ + "/cfg/config.json");
    // Reads the whole file through istreambuf_iterator so the comparison covers every byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
  }
}

TEST_F(SkyrunTest, CommandsReachThePluginBelowTheirNamespace) {
  struct Case {
    std::vector<std::string> words;
    std::string ns;
    std::vector<std::string> args;
  } cases[] = {
      {{"nv", "logging", "config", "list", "--cluster", "c1"},
       "nv logging config",
       {"list", "--cluster", "c1"}},
      {{"nv", "logging", "config", "enable", "private-endpoint", "-f"},
       "nv logging config enable",
       {"private-endpoint", "-f"}},
      {{"nv", "lg", "config", "ls"}, "nv logging config", {"ls"}},
      {{"nv", "monitoring", "config", "list"}, "nv", {"monitoring", "config", "list"}},
      {{"nv"}, "nv", {}},
      {{"nv", "logging", "config", "create", "--instance", "a b"},
       "nv logging config",
       {"create", "--instance", "a b"}},
  };
  for (const Case& c : cases) {
    // Deleting the log first stops a log left by the previous case from passing this one.
    std::filesystem::remove(root_ + "/started");
    Outcome outcome = Run(c.words);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    Start start = Started();
    EXPECT_EQ(start.ns, c.ns) << c.ns;
    EXPECT_EQ(start.cli, "skyrun");
    EXPECT_EQ(start.args, c.args) << c.ns;
  }
}

TEST_F(SkyrunTest, ThePluginsExitStatusIsSkyruns) {
  for (auto [exit, status] :
       {std::pair<std::string, int>{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"term", 143}}) {
    env_["FAKE_EXIT"] = exit;
    EXPECT_EQ(Run({"nv", "logging", "config", "list"}).status, status) << exit;
  }
}

TEST_F(SkyrunTest, CompletionGoesToThePluginWithTheRemainingWords) {
  // The words that select the namespace are consumed, so the plug-in gets SendCompletion with
  // nothing after it.
  ASSERT_EQ(Run({"--complete", "nv", "logging"}).status, 0);
  Start start = Started();
  EXPECT_EQ(start.ns, "nv logging");
  EXPECT_EQ(start.args, std::vector<std::string>({"SendCompletion"}));

  // A partly typed flag after the namespace is passed on after SendCompletion.
  ASSERT_EQ(Run({"--complete", "nv", "logging", "config", "--clu"}).status, 0);
  start = Started();
  EXPECT_EQ(start.ns, "nv logging config");
  EXPECT_EQ(start.args, std::vector<std::string>({"SendCompletion", "--clu"}));

  // Above the plug-in's namespaces the host answers itself. As the host
  // protocol has it, the words are whole but for a flag being typed: a whole
  // word the host has no candidates after offers nothing, not itself.
  std::filesystem::remove(root_ + "/started");
  // An empty word list lists the top-level commands sorted, and "-" lists the top-level flags.
  // "lo" is treated as a whole word and so offers nothing, even though it begins login and logout.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "config\nhelp\nlogin\nlogout\nnv\nplugin\ntarget\n"},
      {{"-"}, "--help\n--version\n"},
      {{"plugin"}, "list\n"},
      {{"plugin", "list"}, ""},
      {{"login"}, ""},
      {{"target"}, ""},
      {{"lo"}, ""},
      {{"target", "-"}, "--region\n"},
      {{"login", "--p"}, "--password\n"},
  };
  for (const auto& [words, candidates] : cases) {
    std::vector<std::string> args = {"--complete"};
    args.insert(args.end(), words.begin(), words.end());
    Outcome top = Run(args);
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.out, candidates) << ::testing::PrintToString(words);
  }
  EXPECT_FALSE(std::filesystem::exists(root_ + "/started"));
}

TEST_F(SkyrunTest, PluginProblemsAreReported) {
  // 9.1.0 is above kHostVersion 1.0.0, so this metadata must be refused.
  json needsNewHost = kMetadata;
  needsNewHost["MinCliVersion"] = {{"Major", 9}, {"Minor", 1}, {"Build", 0}};
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> words;
    std::string message;
    // Defaults to 1; only the unknown-word case expects the usage status 2.
    int status = 1;
  } cases[] = {
      // A mistyped word is a usage error, with the help of its level.
      {"unknown word", [] {}, {"clusters"}, "FAILED\nIncorrect usage: 'clusters' is not a registered command.\n\n", 2},
      {"missing plug-in",
       [&] { env_["SKYRUN_PLUGIN_PATH"] = root_ + "/nowhere"; },
       {"nv"},
       "was not found at"},
      {"metadata not JSON",
       [&] { std::ofstream(root_ + "/metadata.json") << "Name: x"; },
       {"nv"},
       "not a JSON object"},
      {"metadata fails",
       [&] { env_["FAKE_METADATA_EXIT"] = "4"; },
       {"nv"},
       "FAILED\nThe plug-in " + root_ + "/plugin did not answer SendMetadata (exit status 4).\n\n"},
      {"metadata fails, and the plug-in says why",
       [&] {
         env_["FAKE_METADATA_EXIT"] = "1";
         // The plug-in's own stderr line is relayed before the host's message, as the expected
         // text shows.
         env_["FAKE_METADATA_ERR"] = "configuration error: mkdir /x: permission denied";
       },
       {"nv"},
       "FAILED\nconfiguration error: mkdir /x: permission denied\nThe plug-in " + root_ +
           "/plugin did not answer SendMetadata (exit status 1).\n\n"},
      {"host too old",
       [&] { WritePlugin(root_ + "/plugin", needsNewHost); },
       {"nv"},
       "needs skyrun 9.1.0 or later"},
  };
  // Each case starts from this environment and from freshly written metadata, so one case's
  // arrange step cannot leak into the next.
  const Environment original = env_;
  for (const Case& c : cases) {
    env_ = original;
    WritePlugin(root_ + "/plugin", kMetadata);
    c.arrange();
    Outcome outcome = Run(c.words);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    // Usage errors also print the help for their level on stdout, which includes the login usage
    // line.
    if (c.status == 2) EXPECT_NE(outcome.out.find("skyrun login --endpoint URL"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << ": " << outcome.err;
    // These failures arise at or before SendMetadata, which writes no log, so the command itself
    // was never started.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/started")) << c.name;
  }
}

// Logged in at the stand-in cloud, the host points the plug-in at it for the
// service, the token endpoint and the listing; the environment still wins.
TEST_F(SkyrunTest, TheLoginsEndpointReachesThePlugin) {
  ASSERT_EQ(Run({"nv", "logging", "config", "list"}).status, 0);
  // Without a login, all four endpoint variables are passed empty.
  EXPECT_EQ(Started().env, "   ") << "no login, no endpoint";
  const std::string url = StartCloud();
  ASSERT_EQ(Run({"login", "--endpoint", url}).status, 0);
  ASSERT_EQ(Run({"nv", "logging", "config", "list"}).status, 0);
  // After a login, the service, both plug-in repository variables and the token endpoint all point
  // at the server.
  EXPECT_EQ(Started().env, url + " " + url + " " + url + " " + url);
  // A variable already in the environment wins, and only for that one variable; the other three
  // still come from the login.
  env_["TARN_API_DROM_ENDPOINT"] = "http://127.0.0.1:1";
  ASSERT_EQ(Run({"nv", "logging", "config", "list"}).status, 0);
  EXPECT_EQ(Started().env, "http://127.0.0.1:1 " + url + " " + url + " " + url);
}

TEST_F(SkyrunTest, PluginListShowsTheNameAndVersion) {
  Outcome listed = Run({"plugin", "list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // Name and version are laid out in fixed-width columns.
  EXPECT_EQ(listed.out, "Plugin Name       Version\nnorvane-service   1.0.61\n");
  // plugin has no show subcommand, so this is a usage error.
  EXPECT_EQ(Run({"plugin", "show"}).status, 2);
}

TEST_F(SkyrunTest, PluginIsFoundInADirectoryOrBesideSkyrun) {
  std::filesystem::create_directories(root_ + "/plugins");
  WritePlugin(root_ + "/plugins/norvane-service", kMetadata);
  // When SKYRUN_PLUGIN_PATH is a directory, the plug-in is the file inside it named after the
  // metadata Name.
  env_["SKYRUN_PLUGIN_PATH"] = root_ + "/plugins";
  EXPECT_EQ(Run({"nv", "logging"}).status, 0);
  EXPECT_EQ(Started().ns, "nv logging");

  std::filesystem::create_directories(root_ + "/bin");
  WritePlugin(root_ + "/bin/norvane-service", kMetadata);
  // With the variable gone, the plug-in is looked for beside selfExe, in root/bin.
  env_.erase("SKYRUN_PLUGIN_PATH");
  EXPECT_EQ(Run({"nv", "logging", "config"}).status, 0);
  EXPECT_EQ(Started().ns, "nv logging config");
}

// The built executable passes its standard streams through to the plug-in.
TEST_F(SkyrunTest, ExecutableSharesItsConsoleWithThePlugin) {
  // The script echoes one line read from stdin and then exits with 5, which should become the
  // host's exit status.
  env_["FAKE_ECHO_STDIN"] = "1";
  env_["FAKE_EXIT"] = "5";
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe ends become the child's stdin and stdout. The original descriptors are then closed in
  // the child, so only fds 0 and 1 refer to the pipes there.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  // Runs the built executable instead of calling RunSkyrun, so the plug-in inherits the real
  // process's descriptors.
  std::string exe = std::string(NV_BIN_DIR) + "/skyrun";
  std::vector<std::string> args = {exe, "nv", "logging", "config", "delete"};
  std::vector<std::string> envText;
  // Flattens env_ into NAME=value strings, so the child sees exactly the fixture's environment and
  // nothing inherited.
  for (const auto& [name, value] : env_) envText.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copies of the child's ends. The read loop below then reaches end of file
  // once the child and the plug-in have exited.
  close(in[0]);
  close(out[1]);
  // Closing the write end after one line means the plug-in's read gets the line and then end of
  // file.
  ASSERT_EQ(write(in[1], "yes\n", 4), 4);
  close(in[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
  // Only the plug-in's echo reaches stdout; on this path the host prints nothing of its own there.
  EXPECT_EQ(output, "got=yes\n");
  EXPECT_EQ(Started().args, std::vector<std::string>({"delete"}));
}

}  // namespace
}  // namespace tools::skyrun
