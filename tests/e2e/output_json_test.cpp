// list and show with --output json as a script runs them: standard output is
// one JSON document that jq and nlohmann both read, the same in every locale,
// with nothing else on it; a newer published version is announced only when
// the command is not asked for JSON.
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
using ::testing::StartsWith;
using Json = nlohmann::json;

const char kLogging[] = "nv logging config";
const char kMonitoring[] = "nv monitoring config";
// Prefix of every service request target; each run's last service call is compared against kBase
// plus the path and query the command should build.
const char kBase[] = "/global/v2/norvane/";
// The plug-in prints this when the repository listing names a newer version than its own; it must
// stay off every JSON standard output.
const char kNotice[] = "Plugin version 1.0.62 is now available.";

// Three configurations out of name order, with keys that must never be shown.
const char kThree[] =
    R"([{"namespace":"nv-observe","instanceName":"log-c","instanceId":"id-c","crn":"crn:c","agentKey":"KEY-C-SECRET",)"
    R"("daemonsetName":"ds-c","agentNamespace":"ns-c","privateEndpoint":true,"discoveredAgent":false},)"
    R"({"instanceName":"log-a","instanceId":"id-a","crn":"crn:a","agentKey":"KEY-A-SECRET","discoveredAgent":true},)"
    R"({"namespace":"nv-observe","instanceName":"\u65e5\u672c-b","instanceId":"id-b","crn":"crn:b",)"
    R"("agentNamespace":"","privateEndpoint":false,"discoveredAgent":false,"extra":"dropped"}])";
// A single configuration as `show` receives it, also wrapped in brackets to make a one-element
// list; its agentKey must not reach the output, which must equal kShown.
const char kOne[] =
    R"({"namespace":"nv-observe","instanceName":"log-a","instanceId":"id-a","crn":"crn:a","agentKey":"KEY-A-SECRET",)"
    R"("daemonsetName":"ds-a","agentNamespace":"ns-a","privateEndpoint":true})";

// Builds an expected output object. Json is nlohmann::json, whose objects keep keys sorted and
// compare by content, so equality ignores member order; the order a script sees is checked
// separately by kShape through jq's keys_unsorted.
Json Config(const std::string& name, const std::string& id, const std::string& crn, const std::string& agentNamespace,
            bool privateEndpoint, bool discoveredAgent, const std::string& ns, const std::string& daemonset) {
  return Json{{"instanceName", name},       {"instanceId", id},
              {"crn", crn},                 {"agentNamespace", agentNamespace},
              {"privateEndpoint", privateEndpoint}, {"discoveredAgent", discoveredAgent},
              {"namespace", ns},            {"daemonsetName", daemonset}};
}

const Json kConfigC = Config("log-c", "id-c", "crn:c", "ns-c", true, false, "nv-observe", "ds-c");
// The reply for log-a has no namespace, agentNamespace, daemonsetName or privateEndpoint, so the
// expected strings are "" and privateEndpoint is false: missing members are written with empty
// values, never left out.
const Json kConfigA = Config("log-a", "id-a", "crn:a", "", false, true, "", "");
const Json kConfigB = Config("\xe6\x97\xa5\xe6\x9c\xac-b", "id-b", "crn:b", "", false, false, "nv-observe", "");
// Differs from kConfigA in every field kOne sets, so a match shows the values come from the reply
// rather than from defaults.
const Json kShown = Config("log-a", "id-a", "crn:a", "ns-a", true, false, "nv-observe", "ds-a");

// Every member of every object, by name and order, and the JSON types a
// script relies on.
const char kShape[] =
    R"(keys_unsorted == ["instanceName","instanceId","crn","agentNamespace","privateEndpoint","discoveredAgent",)"
    R"("namespace","daemonsetName"] and (.privateEndpoint|type) == "boolean" and (.discoveredAgent|type) == "boolean")"
    R"( and ([.instanceName,.instanceId,.crn,.agentNamespace,.namespace,.daemonsetName]|map(type)|unique) == ["string"])";

std::string Token() {
  // The exp claim lies an hour ahead, so the plug-in finds a live login in the host file that
  // WriteLocale writes.
  return Jwt({{"iam_id", "tamsor-id-demo"}, {"sub", "demo@example.com"}, {"exp", NowSeconds() + 3600}});
}

// jq -e over the whole standard output read as a stream (--slurp): the filter
// sees the array of every document in it.
ProcessResult Jq(const std::string& output, const std::string& filter) {
  ProcessOptions options;
  options.stdinText = output;
  // With -s every JSON document on standard input becomes one element of an array, so filters
  // address the output as .[0]. With -e the exit status is 0 only when the last result is neither
  // false nor null, and a stray non-JSON line makes jq fail.
  return RunProcess("/usr/bin/jq", {"-e", "-s", filter}, options);
}

// One TestServer answers both the repository listing and the service; Reply sets what the service
// returns for the runs that follow.
class OutputJSONTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts with an empty locale, which gives the English baseline; the locale test
    // rewrites the file later.
    WriteLocale("");
    server_.Handle([this](const httplib::Request& request, httplib::Response& response) {
      // The handler may run on the server's own thread while the test calls Reply, so both take
      // mutex_ before touching status_ and body_.
      std::lock_guard lock(mutex_);
      // The listing is answered the same way whatever Reply set, so any run that checks for
      // updates sees a newer version. ServiceTargets leaves these requests out.
      if (request.path == "/vexa/list/norvane-service") {
        // Newer than the plug-in: a run that checks shows the notice.
        response.set_content(R"([{"version":"1.0.62","updated":"2026-01-01T00:00:00Z"}])", "application/json");
        return;
      }
      response.status = status_;
      response.set_content(body_, "application/json");
    });
  }

  // Rewrites the whole host file with the same token and the given locale; the next Run reads it.
  void WriteLocale(const std::string& locale) { host_.WriteHostConfig(server_.URL(), token_, "REFRESH", locale); }

  void Reply(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }

  ProcessResult Run(const std::string& ns, const std::vector<std::string>& args) const {
    return host_.Run(server_.URL(), ns, args);
  }

  // Request targets minus the repository listing. The tests take back() as the service call of the
  // latest run, and an empty result as proof that no service call was made.
  std::vector<std::string> ServiceTargets() const {
    std::vector<std::string> out;
    for (const auto& r : server_.Requests()) {
      if (r.target != "/vexa/list/norvane-service") out.push_back(r.target);
    }
    return out;
  }

  // Standard output holds one JSON document and its line break; nlohmann and
  // jq read the same value from it.
  static Json Document(const ProcessResult& result) {
    // The document must be followed by a line break; without it, a shell pipeline would see a last
    // line with no end.
    EXPECT_THAT(result.out, ::testing::EndsWith("\n"));
    // With exceptions off, unparsable text gives a discarded value instead of throwing, so the
    // failure is reported along with the raw output.
    Json document = Json::parse(result.out, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << result.out;
    // Under --slurp, "length == 1" holds only when standard output has exactly one document. A
    // second value, or any text after it, fails.
    ProcessResult jq = Jq(result.out, "length == 1");
    EXPECT_EQ(jq.status, 0) << jq.err;
    return document;
  }

  static void ExpectJq(const ProcessResult& result, const std::string& filter) {
    ProcessResult jq = Jq(result.out, filter);
    EXPECT_EQ(jq.status, 0) << filter << "\n" << jq.out << jq.err;
  }

  std::string token_ = Token();
  PluginHost host_;
  sdk::rest::testing::TestServer server_;
  std::mutex mutex_;
  int status_ = 200;
  // A run made before any Reply receives an empty list.
  std::string body_ = "[]";
};

TEST_F(OutputJSONTest, ListIsOneArrayInTheServicesOrder) {
  struct Case {
    std::string name;
    std::string ns;
    std::vector<std::string> args;
    std::string reply;
    Json want;
    std::string jq;  // over the array
    std::string target;
  };
  // The expected order is the reply's order (c, a, b), not sorted by name.
  const std::string names = R"(map(.instanceName) == ["log-c","log-a","\u65e5\u672c-b"])";
  // The cases vary the alias (ls), the spelling --output=json, and a single-dash -output; all of
  // them must yield the same JSON form.
  const Case cases[] = {
      {"none", kLogging, {"list", "--cluster", "c1", "--output", "json"}, "[]", Json::array(), "length == 0",
       "logging/getConfigs?cluster=c1"},
      {"one, ls, monitoring", kMonitoring, {"ls", "--output=json", "--cluster", "c1"}, std::string("[") + kOne + "]",
       Json::array({kShown}), std::string("length == 1 and (.[0] | ") + kShape + ") and .[0].privateEndpoint",
       "monitoring/getConfigs?cluster=c1"},
      {"three, logging", kLogging, {"list", "--cluster", "c1", "-output", "json"}, kThree,
       Json::array({kConfigC, kConfigA, kConfigB}), std::string("all(.[]; ") + kShape + ") and " + names,
       "logging/getConfigs?cluster=c1"},
      {"three, ls, monitoring", kMonitoring, {"ls", "--cluster", "c1", "--output", "json"}, kThree,
       Json::array({kConfigC, kConfigA, kConfigB}), "length == 3 and " + names, "monitoring/getConfigs?cluster=c1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply(200, c.reply);
    ProcessResult result = Run(c.ns, c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Checks the values only, since Json equality ignores member order; kShape in c.jq checks the
    // order.
    EXPECT_EQ(Document(result), c.want);
    ExpectJq(result, ".[0] | type == \"array\" and (" + c.jq + ")");
    // Recursive descent reaches every object, nested or not, so a dropped member that reappears
    // anywhere fails.
    ExpectJq(result, "[.. | objects | has(\"agentKey\") or has(\"extra\")] | any | not");
    EXPECT_THAT(result.out, Not(HasSubstr("SECRET")));
    // The text form's progress line must not mix into the JSON stream.
    EXPECT_THAT(result.out, Not(HasSubstr("Listing configurations")));
    // The listing always offers a newer version, so this shows that the notice is withheld when
    // JSON is asked for.
    EXPECT_THAT(result.out, Not(HasSubstr(kNotice)));
    EXPECT_EQ(ServiceTargets().back(), kBase + c.target);
  }
}

TEST_F(OutputJSONTest, ShowIsOneObjectOrNull) {
  Reply(200, kOne);
  ProcessResult found = Run(kLogging, {"show", "--cluster", "c1", "--instance", "log-a", "--output", "json"});
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.err, "");
  EXPECT_EQ(Document(found), kShown);
  ExpectJq(found, std::string(".[0] | ") + kShape + R"( and .instanceName == "log-a" and .privateEndpoint)");
  EXPECT_THAT(found.out, Not(HasSubstr("SECRET")));
  EXPECT_EQ(ServiceTargets().back(), std::string(kBase) + "logging/getConfig?cluster=c1&instance=log-a");

  // A reply without an instance name is none, as in the text form.
  Reply(200, R"({"instanceId":"id-x","agentKey":"KEY-X-SECRET"})");
  ProcessResult none = Run(kMonitoring, {"show", "--output=json", "--cluster", "c1", "--instance", "x"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.out, "null\n");
  EXPECT_TRUE(Document(none).is_null());
  ExpectJq(none, ".[0] == null");
  EXPECT_EQ(ServiceTargets().back(), std::string(kBase) + "monitoring/getConfig?cluster=c1&instance=x");
}

TEST_F(OutputJSONTest, EveryLocaleReadsTheSameDocument) {
  const std::vector<std::string> list = {"list", "--cluster", "c1", "--output", "json"};
  const std::vector<std::string> show = {"show", "--cluster", "c1", "--instance", "log-a", "--output", "json"};
  Reply(200, kThree);
  const ProcessResult englishList = Run(kLogging, list);
  // Text-form baseline, used to prove that the later locales really take effect.
  const ProcessResult englishText = Run(kLogging, {"list", "--cluster", "c1"});
  Reply(200, kOne);
  const ProcessResult englishShow = Run(kMonitoring, show);
  ASSERT_EQ(englishList.status, 0);
  ASSERT_EQ(englishShow.status, 0);
  for (const std::string locale : {"de_DE", "ja_JP"}) {
    SCOPED_TRACE(locale);
    WriteLocale(locale);
    Reply(200, kThree);
    ProcessResult translated = Run(kLogging, list);
    // The JSON must match the English run byte for byte: no translated keys or values, and no
    // locale-dependent formatting.
    EXPECT_EQ(translated.out, englishList.out);
    EXPECT_EQ(translated.err, "");
    // The locale is in force: the text form is translated.
    ProcessResult text = Run(kLogging, {"list", "--cluster", "c1"});
    EXPECT_EQ(text.status, 0);
    // Without this check, equal JSON could just mean that the locale was ignored.
    EXPECT_NE(text.out, englishText.out);
    Reply(200, kOne);
    translated = Run(kMonitoring, show);
    EXPECT_EQ(translated.out, englishShow.out);
    EXPECT_EQ(translated.err, "");
  }
}

TEST_F(OutputJSONTest, HostileServiceTextsRoundTripAsValidJSON) {
  // Quotes, a backslash, C0, DEL and C1 controls, as the service escapes them.
  const std::string name = "q\"uote\\back\x01\x1b[31m\x7f\xc2\x80\xc2\x9b\xc2\x9f" "end";
  Reply(200,
        R"([{"instanceName":"q\"uote\\back\u0001\u001b[31m\u007f\u0080\u009b\u009fend","instanceId":"\r\n\t"}])");
  ProcessResult result = Run(kLogging, {"list", "--cluster", "c1", "--output", "json"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // No raw ESC, C0 control, DEL or C1 lead appears on standard output, so the plug-in re-escapes
  // these characters rather than writing them out decoded.
  EXPECT_EQ(FirstTerminalControl(result.out), std::string::npos) << result.out;
  Json document = Document(result);
  ASSERT_EQ(document.size(), 1U) << result.out;
  // Parsing the escaped output gives back exactly the bytes the service sent.
  EXPECT_EQ(document[0]["instanceName"], name);
  EXPECT_EQ(document[0]["instanceId"], "\r\n\t");
  ExpectJq(result, R"(.[0][0].instanceName == "q\"uote\\back\u0001\u001b[31m\u007f\u0080\u009b\u009fend")");
  ExpectJq(result, R"(.[0][0].instanceId == "\r\n\t")");

  // Bytes that are not UTF-8 and a lone surrogate escape become U+FFFD; the
  // rest of the reply stays, and the output is JSON a script can read.
  const std::pair<std::vector<std::string>, std::string> raws[] = {
      {{"list", "--cluster", "c1", "--output", "json"},
       "[{\"instanceName\":\"n\\ud800\",\"crn\":\"crn:\xff\xfe\"}]"},
      {{"show", "--cluster", "c1", "--instance", "n", "--output", "json"},
       "{\"instanceName\":\"n\\ud800\",\"crn\":\"crn:\xff\xfe\"}"},
  };
  for (const auto& [args, reply] : raws) {
    SCOPED_TRACE(args[0]);
    Reply(200, reply);
    ProcessResult raw = Run(kLogging, args);
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.err, "");
    // list writes an array, so the object is its first element; show writes the object itself.
    const std::string filter = args[0] == "list" ? ".[0][0]" : ".[0]";
    ExpectJq(raw, filter + R"(.crn == "crn:\ufffd\ufffd" and )" + filter + R"(.instanceName == "n\ufffd")");
  }
}

TEST_F(OutputJSONTest, UpdateNoticeStaysOffStandardOutputAndIsShownLater) {
  Reply(200, "[]");
  ProcessResult json = Run(kLogging, {"list", "--cluster", "c1", "--output", "json"});
  // The exact text proves that only the empty array went out: no notice on either stream.
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.status, 0);
  // The next command without JSON still tells the user.
  ProcessResult text = Run(kLogging, {"list", "--cluster", "c1"});
  // The text run begins with a blank line and then the notice, before its own result.
  EXPECT_THAT(text.out, StartsWith(std::string("\n") + kNotice));
  EXPECT_THAT(text.out, HasSubstr("No configurations were found.\n"));
}

TEST_F(OutputJSONTest, ServiceErrorsAreReportedAsWithoutTheFlag) {
  Reply(404, R"({"incidentID":"inc-1","code":"E404","description":"The cluster could not be found."})");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--cluster", "nope"}, {"show", "--cluster", "nope", "--instance", "i"}}) {
    SCOPED_TRACE(args[0]);
    // Same command plus the flag, so the two runs differ only in the output form.
    std::vector<std::string> withJSON = args;
    withJSON.insert(withJSON.end(), {"--output", "json"});
    ProcessResult text = Run(kLogging, args);
    ProcessResult json = Run(kLogging, withJSON);
    EXPECT_THAT(json.err, StartsWith("FAILED\n"));
    EXPECT_THAT(json.err, HasSubstr("The cluster could not be found."));
    // The error report on standard error is identical with and without the flag, and standard
    // output stays empty, so a script receives no partial document.
    EXPECT_EQ(json.err, text.err);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(json.out, "");
  }
}

TEST_F(OutputJSONTest, AnyOtherValueIsAUsageErrorAndSendsNothing) {
  const std::vector<std::vector<std::string>> commands = {{"list", "--cluster", "c1"},
                                                          {"show", "--cluster", "c1", "--instance", "i"}};
  for (const auto& command : commands) {
    for (const std::vector<std::string>& value :
         {std::vector<std::string>{"--output", "yaml"}, {"--output", "JSON"}, {"--output="}, {"-output", "text"}}) {
      std::vector<std::string> args = command;
      args.insert(args.end(), value.begin(), value.end());
      SCOPED_TRACE(::testing::PrintToString(args));
      ProcessResult result = Run(kMonitoring, args);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, "FAILED\nIncorrect usage. The '--output' flag accepts only the value json.\n\n");
      // The value is not json, so the usage help stays on standard output here, unlike the missing
      // --cluster case in the help test.
      EXPECT_THAT(result.out, HasSubstr("USAGE:\n        skyrun nv monitoring config " + command[0]));
      EXPECT_THAT(result.out, HasSubstr("--output value"));
    }
  }
  // Checking the flag happens before any service request.
  EXPECT_TRUE(ServiceTargets().empty());
}

// Help the user asks for is the command's output, also with --output json;
// help after a usage error goes with the error, off the document.
TEST_F(OutputJSONTest, RequestedHelpIsOutputAndUsageHelpGoesWithTheError) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    // Asked-for help wins over --output json: the help is the output and the exit status is 0.
    ProcessResult asked = Run(kLogging, {"list", "--output", "json", flag});
    EXPECT_EQ(asked.status, 0);
    EXPECT_THAT(asked.out, StartsWith("NAME:\n        list - "));
    EXPECT_THAT(asked.out, HasSubstr("USAGE:\n        skyrun nv logging config list --cluster CLUSTER"));
    EXPECT_EQ(asked.err, "");
  }
  ProcessResult misused = Run(kLogging, {"list", "--output", "json"});
  EXPECT_EQ(misused.status, 2);
  // With json asked for, the help that follows a usage error goes to standard error, leaving
  // standard output empty for a script.
  EXPECT_EQ(misused.out, "");
  EXPECT_THAT(misused.err, StartsWith("FAILED\nIncorrect usage. The '--cluster < cluster name or ID >' flag is required.\n\n"));
  EXPECT_THAT(misused.err, HasSubstr("USAGE:\n        skyrun nv logging config list"));
  EXPECT_TRUE(ServiceTargets().empty());
}

// Output that cannot be written fails the command with the cause on standard
// error; a reader that goes away early ends it quietly.
TEST_F(OutputJSONTest, OutputThatCannotBeWrittenFailsTheCommand) {
  // Writes to /dev/full fail with "no space left on device"; the plug-in must report this as a
  // failure rather than exit 0.
  const std::string full = "FAILED\nwrite /dev/stdout: no space left on device\n\n";
  // Text list, JSON list and text show: a failed write is reported the same way for each form.
  const std::vector<std::pair<std::vector<std::string>, const char*>> commands = {
      {{"list", "--cluster", "c1"}, kThree},
      {{"list", "--cluster", "c1", "--output", "json"}, kThree},
      {{"show", "--cluster", "c1", "--instance", "log-a"}, kOne},
  };
  for (const auto& [args, body] : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    Reply(200, body);
    ProcessOptions options = host_.Options(server_.URL(), kLogging);
    options.stdoutFile = "/dev/full";
    ProcessResult result = RunProcess(kPluginExecutable, args, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, full);

    // A closed standard output stands for a reader that left early; the command then ends with
    // status 0 and prints nothing.
    options.stdoutFile.clear();
    options.stdoutClosed = true;
    result = RunProcess(kPluginExecutable, args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
  // The metadata command, run under the bare "nv" namespace, must report a failed write in the
  // same words.
  ProcessOptions options = host_.Options(server_.URL(), "nv");
  options.stdoutFile = "/dev/full";
  ProcessResult metadata = RunProcess(kPluginExecutable, {"SendMetadata"}, options);
  EXPECT_EQ(metadata.status, 1);
  EXPECT_EQ(metadata.err, full);
}

}  // namespace
}  // namespace e2e
