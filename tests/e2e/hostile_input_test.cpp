// Hostile input through the built plug-in: command-line values and service
// replies that no well-behaved user or server sends. Every run must end in a
// clear error or the usual output, by exit status and never by a signal, with
// no sanitizer report, no raw control character on the terminal and the host
// file as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "sdk/rest/client.h"
#include "tests/support/test_server.h"
#include "tests/e2e/plugin_host.h"

namespace e2e {
namespace {

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::StartsWith;

using sdk::rest::testing::RawServer;
using sdk::rest::testing::RecordedRequest;
using sdk::rest::testing::TestServer;

// kBase prefixes every service path the plug-in requests; the two namespaces pick the logging or
// monitoring command set.
const char kLogging[] = "nv logging config";
const char kMonitoring[] = "nv monitoring config";
const char kBase[] = "/global/v2/norvane/";

// Expected whole outputs: kListedNone and kShownNone are stdout for an empty or null reply, and
// kCancelled is stderr after a declined question.
const std::string kListedNone = "Listing configurations...\n\nOK\nNo configurations were found.\n";
const std::string kShownNone = "OK\nNo configurations were found.\n";
const std::string kCancelled = "FAILED\nOperation cancelled\n\n";

// Linux refuses a single argument or environment value longer than this.
constexpr std::size_t kLongestArgument = 128 * 1024 - 1;

// The reply the scripted server gives to every service request until Serve changes it; by default
// an empty 200 JSON reply.
struct Served {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
};

// One plug-in run: ns and args form the command line, input is piped to stdin, reply is what the
// service answers, and status, out and err are what the run must produce.
struct HostileCase {
  std::string name;
  std::string ns;
  std::vector<std::string> args;
  std::string input;
  Served reply;
  int status;
  Matcher<const std::string&> out;
  Matcher<const std::string&> err;
  // The target and body of the one service request; nullopt: none was sent.
  std::optional<std::string> target;
  // nullopt here leaves the body unchecked even when a request was sent.
  std::optional<std::string> body = std::nullopt;
  std::vector<std::pair<std::string, std::string>> env = {};
};

// SetUp writes the host file once per test; each case then sets a reply with Serve, runs the
// plug-in and checks the outcome through RunCases, which also checks the invariants in
// ExpectContained.
class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The token's exp is an hour ahead, so no run needs a refresh; the exact text is kept so every
    // run can be compared against it.
    hostFile_ = host_.WriteHostConfig(server_.URL(), Jwt({{"sub", "u"}, {"exp", NowSeconds() + 3600}}), "refresh");
    // The handler runs on the server's threads while Serve runs on the test thread, so both take
    // mutex_ around reply_.
    server_.Handle([this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // The repository listing gets a fixed answer, so a case's reply only ever reaches the
      // plug-in's own requests.
      if (request.path == "/vexa/list/norvane-service") {
        response.set_content(R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])", "application/json");
        return;
      }
      response.status = reply_.status;
      response.set_content(reply_.body, reply_.contentType);
    });
  }

  void Serve(Served reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }

  // Drops the repository listings, so counts and the last element refer only to service requests.
  std::vector<RecordedRequest> ServiceRequests() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server_.Requests()) {
      if (r.target != "/vexa/list/norvane-service") out.push_back(r);
    }
    return out;
  }

  // What every run must keep to, whatever its input.
  void ExpectContained(const ProcessResult& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << "ended by a signal";
    EXPECT_FALSE(HasSanitizerReport(result.err)) << result.err.substr(0, 4000);
    for (const std::string* stream : {&result.out, &result.err}) {
      // FirstTerminalControl returns npos when the stream is clean; the substr then starts at 0,
      // because substr past the end would throw.
      std::size_t at = FirstTerminalControl(*stream);
      EXPECT_EQ(at, std::string::npos) << "raw control byte at " << at << ": "
                                       << stream->substr(at == std::string::npos ? 0 : at, 80);
    }
    // Byte for byte against the text SetUp wrote, so even a rewrite with the same content in
    // another layout fails.
    EXPECT_EQ(ReadFile(host_.ConfigFile()), hostFile_) << "the host file changed";
  }

  void RunCases(const std::vector<HostileCase>& cases) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The server keeps every request of the whole test, so the count before this run is the
      // baseline.
      std::size_t before = ServiceRequests().size();
      // Set before the run, so the reply is in place when the request arrives.
      Serve(c.reply);
      ProcessResult result = host_.Run(server_.URL(), c.ns, c.args, c.input, c.env);
      ExpectContained(result);
      EXPECT_EQ(result.status, c.status);
      EXPECT_THAT(result.out, c.out);
      EXPECT_THAT(result.err, c.err);
      auto requests = ServiceRequests();
      if (!c.target) {
        EXPECT_EQ(requests.size(), before) << "a request was sent";
        continue;
      }
      // An ASSERT here ends RunCases and skips the remaining cases, so back() is never read when
      // the count is wrong.
      ASSERT_EQ(requests.size(), before + 1);
      EXPECT_EQ(requests.back().target, *c.target);
      if (c.body) {
        EXPECT_EQ(requests.back().body, *c.body);
      }
    }
  }

  PluginHost host_;
  std::string hostFile_;
  TestServer server_;
  std::mutex mutex_;
  Served reply_;
};

TEST_F(HostileInputTest, CommandLineValues) {
  // Each case appends its cluster in the form the query must carry.
  const std::string list = std::string(kBase) + "logging/getConfigs?cluster=";
  // Eight long values of one flag make a command line of a mebibyte; the last
  // one counts.
  std::vector<std::string> longCreate = {"create"};
  // Eight values, 'a' to 'h', each 131,071 bytes: 1,048,568 bytes in all; the expected body holds
  // the 'h' value, the last one given.
  for (char c = 'a'; c < 'a' + 8; ++c) {
    longCreate.push_back("--cluster");
    longCreate.push_back(std::string(kLongestArgument, c));
  }
  longCreate.insert(longCreate.end(), {"--instance", "i"});
  // The exact prompt for instance i and cluster c, used as a prefix in the matchers below.
  const std::string question =
      "When you run this command, the configuration for the service instance: i is deleted from cluster: c? "
      "[y/N]> ";

  // Status 2 marks a usage error (unknown flag or command), 1 a refusal or cancellation. Controls
  // are percent-encoded in a query but shown as escapes such as \x1b, \a or \r in text. In the
  // piped-answer case the answer that is not y or n is echoed escaped, the question is asked again
  // and, with no input left, the run ends cancelled. No case that is refused or cancelled sends a
  // request.
  RunCases({
      {"controls in a cluster reach the service escaped in the query", kLogging,
       {"list", "--cluster", "c\x1b[2J\a\rx"}, "", {200, "[]"}, 0, kListedNone, "",
       list + "c%1B%5B2J%07%0Dx"},
      {"controls and invalid UTF-8 in a question are shown escaped", kLogging,
       {"delete", "--cluster", "c\x1b]0;owned\x07x", "--instance", "i\r\x1b[31m\xffj"}, "n\n", {}, 1,
       "When you run this command, the configuration for the service instance: i\\r\\x1b[31m\\xffj is deleted "
       "from cluster: c\\x1b]0;owned\\ax? [y/N]> n\n",
       kCancelled, std::nullopt},
      {"a piped answer with controls is echoed escaped", kLogging,
       {"delete", "--cluster", "c", "--instance", "i"}, "\x1b[2Jy\n", {}, 1,
       StartsWith(question + "\\x1b[2Jy\nPlease enter 'y', 'n', 'yes' or 'no'.\n" + question), kCancelled,
       std::nullopt},
      {"a mebibyte answer is refused like any other", kLogging, {"delete", "--cluster", "c", "--instance", "i"},
       std::string(1 << 20, 'y') + "\n", {}, 1, StartsWith(question), kCancelled, std::nullopt},
      {"an undefined flag named with controls", kLogging, {"list", "--cluster", "c", "--\x1b[2Jx"}, "", {}, 2,
       HasSubstr("USAGE:"), StartsWith("FAILED\nIncorrect usage. flag provided but not defined: -\\x1b[2Jx\n\n"),
       std::nullopt},
      {"an unknown command named with controls", kLogging, {"\x1b]0;owned\x07"}, "", {}, 2, HasSubstr("USAGE:"),
       HasSubstr(" config \\x1b]0;owned\\a'\n"), std::nullopt},
      {"invalid UTF-8 in a listed cluster is escaped in the query", kLogging, {"list", "--cluster", "\xff\xfe"}, "",
       {200, "[]"}, 0, kListedNone, "", list + "%FF%FE"},
      {"invalid UTF-8 in a new configuration is refused before sending", kLogging,
       {"create", "--cluster", "c\xff", "--instance", "i"}, "", {}, 1, "Creating configuration...\n",
       "FAILED\nThe value of flag '--cluster' is not valid UTF-8 text.\n\n", std::nullopt},
      {"a repeated text flag: the last value counts", kMonitoring,
       {"list", "--cluster", "first", "--cluster", "second"}, "", {200, "[]"}, 0, kListedNone, "",
       std::string(kBase) + "monitoring/getConfigs?cluster=second"},
      {"a repeated switch: the last value counts", kLogging,
       {"delete", "--cluster", "c", "--instance", "i", "-f", "--force=false"}, "", {}, 1, question, kCancelled,
       std::nullopt},
      {"a mebibyte of repeated long values: the last one is sent", kLogging, longCreate, "", {200, "{}"}, 0,
       "Creating configuration...\nOK\n", "", std::string(kBase) + "logging/createConfig",
       R"({"cluster":")" + std::string(kLongestArgument, 'h') + R"(","instance":"i"})"},
      // The scripted server refuses a request line this long before recording it.
      {"a long cluster in a query is refused by the server and reported", kLogging,
       {"list", "--cluster", std::string(kLongestArgument, 'c')}, "", {200, "[]"}, 1, "Listing configurations...\n\n",
       StartsWith("FAILED\nError response from server. Status code: 414"), std::nullopt},
  });
}

TEST_F(HostileInputTest, RepliesOfTheWrongKindOrShape) {
  const std::string list = std::string(kBase) + "logging/getConfigs?cluster=c";
  const std::string show = std::string(kBase) + "logging/getConfig?cluster=c&instance=i";
  const std::string create = std::string(kBase) + "logging/createConfig";
  const std::vector<std::string> listArgs = {"list", "--cluster", "c"};
  const std::vector<std::string> showArgs = {"show", "--cluster", "c", "--instance", "i"};
  const std::vector<std::string> createArgs = {"create", "--cluster", "c", "--instance", "i"};
  // deepOpen is 100,000 unclosed brackets, deep the same closed (200,000 bytes), tenThousand
  // 10,000 closed levels, and deepObject 100,000 nested {"a": objects around a 1.
  const std::string deepOpen(100000, '[');
  const std::string deep = deepOpen + std::string(100000, ']');
  const std::string tenThousand = std::string(10000, '[') + std::string(10000, ']');
  std::string deepObject;
  for (int i = 0; i < 100000; ++i) deepObject += R"({"a":)";
  deepObject += "1" + std::string(100000, '}');
  const std::string kListing = "Listing configurations...\n\n";
  // The full stderr for a 2xx body that did not decode: the body is quoted with its quotes
  // escaped, and a long one is cut to its first 80 characters plus "...".
  auto Unexpected = [](const std::string& quoted) -> Matcher<const std::string&> {
    return "FAILED\nUnexpected response from server. Status code: 200; body: \"" + quoted + "\"\n\n";
  };

  // A 2xx null counts as empty and exits 0. An error reply's body is shown as its message whatever
  // its kind, a null one adds no message part, and a cut-off one is shown as it came. A deep error
  // body is shown whole, from [[[[ to ]]]], while a deep 2xx body is cut at 80 characters.
  std::vector<HostileCase> cases = {
      // A whole 2xx reply that is not a list or a configuration is an error
      // that says what came back; null is the empty value of both.
      {"a cut-off list", kLogging, listArgs, "", {200, R"([{"instanceName":"a")"}, 1, kListing,
       Unexpected(R"([{\"instanceName\":\"a\")"), list},
      {"a list that is an object", kLogging, listArgs, "", {200, R"({"instanceName":"a"})"}, 1, kListing,
       Unexpected(R"({\"instanceName\":\"a\"})"), list},
      {"a list that is a string", kLogging, listArgs, "", {200, R"("a")"}, 1, kListing, Unexpected(R"(\"a\")"),
       list},
      {"a list that is a number", kLogging, listArgs, "", {200, "42"}, 1, kListing, Unexpected("42"), list},
      {"a list that is null", kLogging, listArgs, "", {200, "null"}, 0, kListedNone, "", list},
      {"a configuration that is an array", kLogging, showArgs, "", {200, R"([{"instanceName":"a"}])"}, 1, "",
       Unexpected(R"([{\"instanceName\":\"a\"}])"), show},
      {"a configuration that is a string", kLogging, showArgs, "", {200, R"("a")"}, 1, "", Unexpected(R"(\"a\")"),
       show},
      {"a configuration that is a number", kLogging, showArgs, "", {200, "-1e999"}, 1, "", Unexpected("-1e999"),
       show},
      {"a configuration that is null", kLogging, showArgs, "", {200, "null"}, 0, kShownNone, "", show},
      {"a list nested a hundred thousand deep, unclosed", kLogging, listArgs, "", {200, deepOpen}, 1, kListing,
       Unexpected(std::string(80, '[') + "..."), list},
      // Decoding stops at 10,000 levels, as it does for any body that does not decode.
      {"a list nested a hundred thousand deep", kLogging, listArgs, "", {200, deep}, 1, kListing,
       Unexpected(std::string(80, '[') + "..."), list},
      // The one element is an array, not a configuration.
      {"a list nested ten thousand deep", kLogging, listArgs, "", {200, tenThousand}, 1, kListing,
       Unexpected(std::string(80, '[') + "..."), list},
      {"a configuration of objects nested a hundred thousand deep", kLogging, showArgs, "", {200, deepObject}, 1,
       "", StartsWith("FAILED\n" + std::string(R"(Unexpected response from server. Status code: 200; body: "{\"a\":{\"a\":)")), show},
      {"a configuration with every field of the wrong kind", kLogging, showArgs, "",
       {200, R"({"instanceName":["a"],"instanceId":{},"crn":1,"privateEndpoint":"yes","discoveredAgent":null})"},
       1, "", StartsWith("FAILED\n" + std::string(R"(Unexpected response from server. Status code: 200; body: "{\"instanceName\":)")),
       show},
      // Error replies: the text says what came back.
      {"an error that is an array", kLogging, createArgs, "", {400, "[]"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400; message: []\n\n", create},
      {"an error that is a string", kLogging, createArgs, "", {400, R"("no")"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400; message: \"no\"\n\n", create},
      {"an error that is a number", kLogging, createArgs, "", {400, "7"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400; message: 7\n\n", create},
      {"an error that is null", kLogging, createArgs, "", {400, "null"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400\n\n", create},
      {"an error whose fields are of the wrong kind", kLogging, createArgs, "",
       {400, R"({"incidentID":5,"code":[],"description":{}})"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400; message: "
       "{\"incidentID\":5,\"code\":[],\"description\":{}}\n\n",
       create},
      {"a cut-off error", kLogging, createArgs, "", {409, R"({"incidentID":"inc-1","description":"x)"}, 1,
       "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 409; message: {\"incidentID\":\"inc-1\",\"description\":\"x\n\n",
       create},
      {"an error nested a hundred thousand deep", kLogging, createArgs, "", {400, deep}, 1,
       "Creating configuration...\n",
       AllOf(StartsWith("FAILED\nError response from server. Status code: 400; message: [[[["), EndsWith("]]]]\n\n")),
       create},
  };
  RunCases(cases);
}

TEST_F(HostileInputTest, ControlCharactersInRepliesAreShownEscaped) {
  // S(n) is n spaces of padding. Each column is its widest text plus three spaces: "Instance name"
  // is 13 characters, so that column is 16 and "a\x1b[2J", 8 characters once escaped, takes 8
  // spaces. The escaped ID "\x1b]52;c;AAAA\a" is 16 characters, so that column is 19 and the
  // 11-character header takes 8 spaces.
  auto S = [](std::size_t n) { return std::string(n, ' '); };
  const std::vector<std::string> createArgs = {"create", "--cluster", "c", "--instance", "i"};
  RunCases({
      {"in table cells", kMonitoring, {"ls", "--cluster", "c"}, "",
       {200, R"([{"instanceName":"a\u001b[2J","instanceId":"id\r1","crn":"c\u0007","agentNamespace":"n\u009b1m"},)"
             R"({"instanceName":"b\u0000","instanceId":"\u001b]52;c;AAAA\u0007"}])"},
       0,
       // Columns are as wide as the escaped texts.
       "Listing configurations...\n\nOK\n"
       "Instance name   Instance ID" + S(8) + "CRN   Agent Namespace   Private Endpoint   Discovered Agent   \n"
       "a\\x1b[2J" + S(8) + "id\\r1" + S(14) + "c\\a" + S(3) + "n\\u009b1m" + S(9) + "false" + S(14) + "false   \n"
       "b\\x00" + S(11) + "\\x1b]52;c;AAAA\\a" + S(3) + S(6) + S(18) + "false" + S(14) + "false   \n",
       "", std::string(kBase) + "monitoring/getConfigs?cluster=c"},
      // A line break in a value would start a line the service wrote.
      {"a line break in a table cell", kLogging, {"list", "--cluster", "c"}, "",
       {200, R"([{"instanceName":"evil\nOK forged","instanceId":"i\tj"},{"instanceName":"b"}])"}, 0,
       "Listing configurations...\n\nOK\n"
       "Instance name     Instance ID   CRN   Agent Namespace   Private Endpoint   Discovered Agent   \n"
       "evil\\nOK forged   i\\tj" + S(10) + S(6) + S(18) + "false" + S(14) + "false   \n"
       "b" + S(17) + S(14) + S(6) + S(18) + "false" + S(14) + "false   \n",
       "", std::string(kBase) + "logging/getConfigs?cluster=c"},
      {"in a configuration's details", kLogging, {"show", "--cluster", "c", "--instance", "i"}, "",
       {200, R"({"instanceName":"x\u001bc","crn":"\r\nOK forged"})"}, 0,
       "OK\n"
       "                       \n"
       "Instance name:      x\\x1bc   \n"
       "Instance ID:        -   \n"
       "CRN:                \\r\\nOK forged   \n"
       "Agent Namespace:    -   \n"
       "Private Endpoint:   false   \n"
       "Discovered Agent:   false   \n",
       "", std::string(kBase) + "logging/getConfig?cluster=c&instance=i"},
      {"in a removal message", kLogging, {"delete", "--cluster", "c", "--instance", "i", "-f"}, "",
       {200, R"({"message":"gone\u001b[2J\nOK","level":"w\r"})"}, 0,
       "              \nMessage:   gone\\x1b[2J\\nOK   \nLevel:     w\\r   \nOK\n", "",
       std::string(kBase) + "logging/removeConfig"},
      // Bytes that are not UTF-8 become U+FFFD; the rest of the reply is shown.
      {"text that is not UTF-8 in a list", kLogging, {"list", "--cluster", "c"}, "",
       {200, "[{\"instanceName\":\"Z\xfcrich\",\"instanceId\":\"i\\ud800\"},{\"instanceName\":\"b\"}]"}, 0,
       AllOf(HasSubstr("\nZ\xEF\xBF\xBDrich          i\xEF\xBF\xBD    "), HasSubstr("\nb    ")), "",
       std::string(kBase) + "logging/getConfigs?cluster=c"},
      {"text that is not UTF-8 in a removal message", kLogging, {"delete", "--cluster", "c", "--instance", "i", "-f"},
       "", {200, "{\"message\":\"gone \xe9t\xe9\",\"level\":\"info\"}"}, 0,
       "              \nMessage:   gone \xEF\xBF\xBDt\xEF\xBF\xBD   \nLevel:     info   \nOK\n", "",
       std::string(kBase) + "logging/removeConfig"},
      {"in a service error", kLogging, createArgs, "",
       {404, R"({"incidentID":"inc\u001b[2J","code":"E\u0007","description":"gone\r\u001b]0;owned\u0007",)"
             R"("recoveryCLI":"run \u009b31m"})"},
       1, "Creating configuration...\n",
       "FAILED\ngone\\r\\x1b]0;owned\\a (E\\a)\n\nrun \\u009b31m\nIncident ID: inc\\x1b[2J\n\n",
       std::string(kBase) + "logging/createConfig"},
      {"in an error body that is not JSON", kLogging, createArgs, "",
       {400, "bad\x1b[2J\xff", "application/octet-stream"}, 1, "Creating configuration...\n",
       "FAILED\nError response from server. Status code: 400; message: bad\\x1b[2J\\xff\n\n",
       std::string(kBase) + "logging/createConfig"},
      {"in a traced error body", kLogging, createArgs, "", {400, "bad\x1b[2J\r\x07", "text/plain"}, 1,
       "Creating configuration...\n",
       AllOf(HasSubstr("Raw error contents from server: Error response from server. Status code: 400; message: "
                       "bad\\x1b[2J\\r\\a\n"),
             EndsWith("FAILED\nError response from server. Status code: 400\n\n")),
       std::string(kBase) + "logging/createConfig", std::nullopt, {{"SKYRUN_TRACE", "true"}}},
  });
}

// A configuration whose unshown agent key makes the reply the given size.
std::string HugeConfiguration(std::size_t size) {
  // The padding is size minus the head and tail lengths, so the whole reply is exactly size bytes;
  // size must be at least head plus tail, or the unsigned subtraction wraps.
  const std::string head = R"({"instanceName":"big","agentKey":")";
  const std::string tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'k') + tail;
}

const std::vector<std::string> kShowArgs = {"show", "--cluster", "c", "--instance", "i"};

// The body is exactly kMaxBodyBytes, so a body of the cap itself is accepted; the cap is
// inclusive.
TEST_F(HostileInputTest, HugeReplyJustUnderTheCapIsShown) {
  Serve({200, HugeConfiguration(sdk::rest::kMaxBodyBytes)});
  ProcessResult under = host_.Run(server_.URL(), kLogging, kShowArgs);
  ExpectContained(under);
  EXPECT_EQ(under.status, 0);
  EXPECT_THAT(under.out, StartsWith("OK\n                       \nInstance name:      big   \n"));
  EXPECT_EQ(under.err, "");
}

TEST_F(HostileInputTest, HugeRepliesPastTheCapFail) {
  const std::size_t cap = sdk::rest::kMaxBodyBytes;
  // Never a success with what was read so far.
  const std::string over = HugeConfiguration(cap + 1);
  Serve({200, over});
  // Taken after Serve and before the run, so the check below sees exactly the requests this run
  // sent.
  std::size_t before = ServiceRequests().size();
  ProcessResult beyond = host_.Run(server_.URL(), kLogging, kShowArgs);
  ExpectContained(beyond);
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.out, "");
  EXPECT_THAT(beyond.err,
              AllOf(StartsWith("FAILED\nRequest failed to complete:\nError reading response: response body exceeds "
                               "the limit of " +
                               std::to_string(cap) + " bytes\n\nIncident ID: "),
                    EndsWith("\n\n")));
  // The announced length is beyond the cap: the same answer would come again.
  EXPECT_EQ(ServiceRequests().size(), before + 1);

  // The same oversized body as an error reply to a create.
  Serve({400, over});
  ProcessResult error = host_.Run(server_.URL(), kLogging, {"create", "--cluster", "c", "--instance", "i"});
  ExpectContained(error);
  EXPECT_EQ(error.status, 1);
  // Unlike the 2xx case, this text has no "Request failed to complete" line and no incident ID.
  EXPECT_EQ(error.err, "FAILED\nError reading response: response body exceeds the limit of " + std::to_string(cap) +
                           " bytes\n\n");
}

// Content-Length 1000 is announced but fewer bytes follow before the connection closes, so the
// body is always cut short.
TEST_F(HostileInputTest, BodyCutOffInTransit) {
  // The head of a 2xx reply and part of its body, then the connection closes.
  RawServer raw([](int fd, RawServer&) {
    // The request is read in full before the reply is written, so the client's send finishes
    // first.
    RawServer::ReadRequest(fd);
    RawServer::Write(fd,
                     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n"
                     R"([{"instanceName":"a","instanceId":"b"},{"instanceName":)");
  });
  // The raw server gives every connection the cut reply, so the repository endpoint points at the
  // scripted server instead.
  const std::vector<std::pair<std::string, std::string>> repository = {{"TARN_PLUGIN_REPO_ENDPOINT", server_.URL()}};

  // A list read in part is no list: the read is tried again, then fails.
  ProcessResult list = host_.Run(raw.URL(), kLogging, {"list", "--cluster", "c"}, "", repository);
  ExpectContained(list);
  EXPECT_EQ(list.status, 1);
  EXPECT_EQ(list.out, "Listing configurations...\n\n");
  EXPECT_THAT(list.err, AllOf(StartsWith("FAILED\nRequest failed to complete:\n"), HasSubstr("\n\nIncident ID: ")));
  // Three connections: the first read plus two more tries, all cut off the same way.
  EXPECT_EQ(raw.Connections(), 3);

  // The service took a change once its 2xx head arrived: the change is not
  // sent again, and its unused body does not matter.
  ProcessResult create =
      host_.Run(raw.URL(), kLogging, {"create", "--cluster", "c", "--instance", "i"}, "", repository);
  ExpectContained(create);
  EXPECT_EQ(create.status, 0);
  EXPECT_EQ(create.out, "Creating configuration...\nOK\n");
  // The count covers the RawServer's whole life: three from the list run plus one for the create,
  // which was not sent again.
  EXPECT_EQ(raw.Connections(), 4);
}

}  // namespace
}  // namespace e2e
