/*
 * Tests of the service client, in two halves: first the endpoint as built from a fake plug-in
 * context (its fields, the base URL and its versioned form, the headers of ServiceRequest, request
 * identifiers, the REST client's time limits), then sending through Call against local servers.
 * The local servers either answer with scripted replies or hold raw sockets open, so tests can
 * count attempts, time the limits and read the exact messages the user sees. Every test builds a
 * fresh endpoint and server, so request counts and the cached client start from nothing. The trace
 * and env members come from the fixture base and are read back after each call.
 */
#include "plugin/resources/service_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <initializer_list>
#include <set>

#include "cli/app.h"
#include "tests/support/service_client.h"
#include "sdk/rest/curl_client.h"
#include "tests/support/test_server.h"
#include "wire/errors.h"

namespace plugin::resources {
namespace {

using sdk::rest::testing::RawServer;
using sdk::rest::testing::ScriptedReply;
using sdk::rest::testing::TestServer;
using testing::ServiceClientTest;
using testing::TestContext;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Gives the fake context every value an endpoint reads, each one distinct, so a field copied from
// the wrong source shows up as a mismatch.
class EndpointTest : public ServiceClientTest {
 protected:
  void SetUp() override {
    ServiceClientTest::SetUp();
    // A new context for each test keeps config values set by one test, such as the region override
    // in BuiltFromTheContext, from reaching the next.
    context = std::make_shared<TestContext>();
    auto& f = context->fake;
    // The token keeps its type word, as AccessToken stores it and the Authorization header sends
    // it.
    f.iamToken = "Bearer access";
    f.iamRefreshToken = "refresh";
    f.account.GUID = "account-guid";
    f.resourceGroup.GUID = "group-guid";
    f.region.Name = "tm-central";
    f.locale = "de_DE";
    f.apiEndpoint = "https://api.tamsor.example";
  }
  std::shared_ptr<TestContext> context;
};

// A given host becomes BaseURLPath as is. The endpoint defaults to Global with no locations and
// the v2 version.
TEST_F(EndpointTest, BuiltFromTheContext) {
  NorvaneEndpoint e = GetNorvaneEndpoint(context, "http://127.0.0.1:9");
  EXPECT_EQ(e.AccessToken, "Bearer access");
  EXPECT_EQ(e.RefreshToken, "refresh");
  EXPECT_EQ(e.AccountID, "account-guid");
  EXPECT_EQ(e.ResourceGroup, "group-guid");
  EXPECT_EQ(e.Region, "tm-central");
  EXPECT_EQ(e.Locale, "de_DE");
  EXPECT_EQ(e.APIVersion, "v2");
  EXPECT_EQ(e.BaseURLPath, "http://127.0.0.1:9");
  EXPECT_EQ(e.GetBaseURL(), "http://127.0.0.1:9/global/v2");
  EXPECT_TRUE(e.Global);
  EXPECT_TRUE(e.Locations.empty());
  EXPECT_EQ(e.PluginContext, context);

  // Stored "region" and "api-version" values beat the context's region and the default version.
  // The second call passes an empty host, so the base path comes from the rules in BaseURLChoice.
  context->fake.config.values["region"] = "tm-south";
  context->fake.config.values["api-version"] = "v3";
  e = GetNorvaneEndpoint(context, "");
  EXPECT_EQ(e.Region, "tm-south");
  EXPECT_EQ(e.APIVersion, "v3");
}

// The order of precedence is environment, then stored value, then host. With none of them, the
// context's API endpoint decides: here a staging or test API host selects kTestBaseURL and the
// plain API host selects production.
TEST_F(EndpointTest, BaseURLChoice) {
  struct Case {
    const char* name;
    std::string host;
    std::optional<std::string> env;
    std::optional<std::string> stored;
    std::string apiEndpoint;
    std::string want;
  };
  const Case cases[] = {
      {"host alone", "http://127.0.0.1:8080", std::nullopt, std::nullopt, "https://api.tamsor.example",
       "http://127.0.0.1:8080"},
      {"stored value beats host", "http://h", std::nullopt, "https://stored.example", "",
       "https://stored.example"},
      {"environment beats both", "http://h", "https://env.example", "https://stored.example", "",
       "https://env.example"},
      {"production", "", std::nullopt, std::nullopt, "https://api.tamsor.example", kProductionBaseURL},
      {"staging host", "", std::nullopt, std::nullopt, "https://api.stage.tamsor.example", kTestBaseURL},
      {"test domain", "", std::nullopt, std::nullopt, "https://api.test.tamsor.example", kTestBaseURL},
  };
  for (const Case& c : cases) {
    // The scoped setter restores the variable after each case, and a nullopt value leaves it
    // unset.
    testing::ScopedEnv scoped;
    scoped.Set("TARN_API_DROM_ENDPOINT", c.env);
    // The stored value is erased first so that one set by an earlier case cannot carry into a case
    // that has none.
    context->fake.config.values.erase("api-drom-endpoint");
    if (c.stored) context->fake.config.values["api-drom-endpoint"] = *c.stored;
    context->fake.apiEndpoint = c.apiEndpoint;
    EXPECT_EQ(GetNorvaneAPIBaseURLPath(*context, c.host), c.want) << c.name;
  }
}

TEST_F(EndpointTest, VersionedBaseURL) {
  struct Case {
    std::string base;
    std::string version;
    std::string want;
  };
  const Case cases[] = {
      {"https://containers.tamsor.example", "v2", "https://containers.tamsor.example/global/v2"},
      {"https://h/", "v2", "https://h/global/v2"},
      {"https://h/api", "v2", "https://h/api/global/v2"},
      {"https://h//api/./x/../", "v1", "https://h/api/global/v1"},
      {"https://h", "", "https://h"},
      {"http://a b", "v2", "http://a b"},  // unparsable: unchanged
      {"http://127.0.0.1:5/?q=1", "v2", "http://127.0.0.1:5/global/v2?q=1"},
  };
  for (const Case& c : cases) {
    // Each case gets its own endpoint, so the result GetBaseURL keeps in baseURL_ never comes from
    // an earlier case.
    NorvaneEndpoint e;
    e.BaseURLPath = c.base;
    e.APIVersion = c.version;
    EXPECT_EQ(e.GetBaseURL(), c.want) << c.base;
  }
}

// Builds the request and flattens its headers to one value each. A header carrying two values
// fails the test, which is how the extra-header case proves the built value is replaced rather
// than doubled.
std::map<std::string, std::string> Headers(const sdk::rest::Request& request) {
  auto built = request.Build();
  EXPECT_TRUE(built.ok());
  std::map<std::string, std::string> out;
  for (const auto& [name, values] : built->Header) {
    EXPECT_EQ(values.size(), 1u) << name;
    out[name] = values.front();
  }
  return out;
}

TEST_F(EndpointTest, ServiceHeaders) {
  NorvaneEndpoint e = GetNorvaneEndpoint(context, "http://h");
  sdk::rest::Request request = e.ServiceRequest("GET", "/norvane/logging/getConfigs?cluster=c", std::nullopt, {});
  EXPECT_EQ(request.method(), "GET");
  EXPECT_EQ(request.rawUrl(), "http://h/global/v2/norvane/logging/getConfigs?cluster=c");
  std::map<std::string, std::string> want = {
      {"Authorization", "Bearer access"},
      {"X-Auth-Refresh-Token", "refresh"},
      {"X-Auth-Resource-Account", "account-guid"},
      {"X-Region", "tm-central"},
      {"Accept-Language", "de_DE"},
      {"Accept", "application/json"},
      {"Content-Type", "application/json"},
  };
  EXPECT_EQ(Headers(request), want);
  // The trace line holds the method and the path below the base URL, with a space before the
  // newline.
  EXPECT_THAT(trace->entries, ::testing::Contains("Entering newRequest() Request URL is GET "
                                                  "/norvane/logging/getConfigs?cluster=c \n"));

  // Tracing on in any form adds Pragma; no region and no locale drop theirs;
  // empty credentials are still sent.
  env.Set("ZEPHRA_TRACE", "false");
  // With no credentials, region or locale, the region and language headers are left out. The three
  // credential headers are still sent, each empty.
  NorvaneEndpoint bare;
  bare.BaseURLPath = "http://h";
  bare.APIVersion = "v2";
  auto headers = Headers(bare.ServiceRequest("POST", "/p", std::nullopt, {}));
  EXPECT_EQ(headers.count("X-Region"), 0u);
  EXPECT_EQ(headers.count("Accept-Language"), 0u);
  EXPECT_EQ(headers["Authorization"], "");
  EXPECT_EQ(headers["X-Auth-Refresh-Token"], "");
  EXPECT_EQ(headers["X-Auth-Resource-Account"], "");
  EXPECT_EQ(headers["Pragma"],
            "akamai-x-cache-on, akamai-x-cache-remote-on, akamai-x-check-cacheable, akamai-x-get-cache-key, "
            "akamai-x-get-extracted-values, akamai-x-get-nonces, akamai-x-get-ssl-client-session-id, "
            "akamai-x-get-true-cache-key, akamai-x-serial-no, akamai-x-get-request-id, akamai-x-feo-trace");
  env.Set("ZEPHRA_TRACE", std::nullopt);
  EXPECT_EQ(Headers(bare.ServiceRequest("POST", "/p", std::nullopt, {})).count("Pragma"), 0u);
  env.Set("SKYRUN_TRACE", "/tmp/trace.log");
  EXPECT_EQ(Headers(bare.ServiceRequest("POST", "/p", std::nullopt, {})).count("Pragma"), 1u);

  // A region given as an extra header wins; locations become query parameters.
  e.Locations = {"fra02", "ams03"};
  // The extra X-Region replaces the region from the context.
  auto withExtra = e.ServiceRequest("GET", "/p?x=1", nlohmann::ordered_json{{"k", 1}}, {{"X-Region", "other"}});
  EXPECT_EQ(Headers(withExtra)["X-Region"], "other");
  auto built = withExtra.Build();
  // Each location becomes its own "location" parameter, in the given order and ahead of the path's
  // own query. The body is serialised compactly.
  EXPECT_EQ(built->URL, "http://h/global/v2/p?location=fra02&location=ams03&x=1");
  EXPECT_EQ(*built->Body, "{\"k\":1}");
}

// Fifty identifiers all match the version-4 layout, with version digit 4 and a variant digit from
// 8 to b, and no two of them are the same.
TEST_F(EndpointTest, RequestIDs) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id = GenerateRequestID();
    EXPECT_TRUE(RE2::FullMatch(id, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))
        << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

// The resource time-out comes from ZEPHRA_DROM_TIMEOUT: unset gives 30s, "7" gives 7s and "0"
// gives zero. Every transport limit takes that value, while the whole attempt gets
// kAttemptLimitFactor times it, so 7s gives 21s.
TEST_F(EndpointTest, ClientMadeOnceWithTheResourceTimeout) {
  struct Case {
    std::optional<std::string> setting;
    std::chrono::milliseconds want;
  };
  const Case cases[] = {{std::nullopt, std::chrono::seconds(30)}, {"7", std::chrono::seconds(7)}, {"0", {}}};
  for (const Case& c : cases) {
    env.Set("ZEPHRA_DROM_TIMEOUT", c.setting);
    NorvaneEndpoint e;
    auto client = e.Client();
    // A second Client() call returns the same client, so connections are reused across calls.
    EXPECT_EQ(e.Client(), client);
    auto http = std::dynamic_pointer_cast<sdk::rest::CurlHTTPClient>(client->HTTPClient);
    ASSERT_NE(http, nullptr);
    const auto& o = http->Options();
    EXPECT_EQ(o.ConnectTimeout, c.want);
    EXPECT_EQ(o.KeepAlive, c.want);
    EXPECT_EQ(o.ResponseHeaderTimeout, c.want);
    EXPECT_EQ(o.BodyStallTimeout, c.want);
    EXPECT_EQ(o.ExpectContinueTimeout, c.want);
    EXPECT_EQ(o.IdleConnTimeout, c.want);
    EXPECT_EQ(o.MaxIdleConns, 100);
    // The whole attempt has a limit of its own.
    EXPECT_EQ(http->Timeout(), kAttemptLimitFactor * c.want);
    // The client has no default headers, because every header is added per request by
    // ServiceRequest.
    EXPECT_TRUE(client->DefaultHeader.empty());
  }
}

// Sending: the attempts, the trace and the errors the user reads.

constexpr const char* kUUID = "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

class RequestTest : public testing::ServiceClientTest {
 protected:
  // Both credentials contain "secret", so TraceOfARequest can search the whole trace for that one
  // word.
  static NorvaneEndpoint Endpoint(const std::string& base) {
    NorvaneEndpoint e = testing::FastEndpoint(base);
    e.AccessToken = "Bearer secret-access";
    e.RefreshToken = "secret-refresh";
    e.AccountID = "acct";
    return e;
  }
};

// A minimal decode target: any body that is not an object with a string "name" fails to decode,
// which the wrong-kind-of-JSON case relies on.
struct Thing {
  std::string name;
};
sdk::Error FromJSON(const nlohmann::json& value, Thing& out) {
  return sdk::json::JSONObject(value, "Thing").Field("name", out.name).Done();
}

// What the user reads when a request fails, and how often it was sent.
class UserFacingFailureTest : public RequestTest {
 protected:
  // wantAttempts counts the requests the server received, retries included.
  struct Case {
    const char* name;
    std::string method;
    ScriptedReply reply;
    std::size_t wantAttempts;
    std::string wantError;  // "" = success
  };

  // Each case gets a new server, so its request count starts at zero. POST sends a small body and
  // GET sends none. Even when the call fails, the reply must carry the response with the scripted
  // status.
  void ExpectFailures(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      TestServer server;
      server.Reply(c.reply);
      NorvaneEndpoint e = Endpoint(server.URL());
      Thing thing;
      sdk::rest::Into target(thing);
      RequestBody body;
      if (c.method == "POST") body = nlohmann::ordered_json{{"cluster", "c"}};
      sdk::rest::Reply reply = e.Call(c.method, "/norvane/logging/x", body, &target);
      EXPECT_EQ(reply.error.Message(), c.wantError) << c.name;
      EXPECT_EQ(server.Requests().size(), c.wantAttempts) << c.name;
      ASSERT_TRUE(reply.response.has_value()) << c.name;
      EXPECT_EQ(reply.response->StatusCode, c.reply.status) << c.name;
    }
  }
};

// A JSON error body with an incident becomes "description (code)", a blank line, the recovery text
// and the incident line. Without an incident, only the status is shown, not the body. An empty
// body still keeps the "; message: " tail. These GET 503 replies are tried once, unlike the HTML
// 503 below.
TEST_F(UserFacingFailureTest, ServiceErrorsShowTheIncidentElseTheStatus) {
  const std::string apiErrorBody =
      R"({"incidentID":"inc-9","code":"E42","description":"No such cluster.","type":"t","recoveryCLI":"Check the name."})";
  ExpectFailures({
      {"GET 503 with an incident, one attempt",
       "GET",
       {503, apiErrorBody},
       1,
       "No such cluster. (E42)\n\nCheck the name.\nIncident ID: inc-9"},
      {"GET 404 JSON error without incident",
       "GET",
       {404, R"({"code":"E1","description":"gone"})"},
       1,
       "Error response from server. Status code: 404"},
      {"GET 500 JSON error without incident",
       "GET",
       {500, R"({"code":"E1"})"},
       1,
       "Error response from server. Status code: 500"},
      {"GET 404 empty JSON body",
       "GET",
       {404, ""},
       1,
       "Error response from server. Status code: 404; message: "},
  });
}

// Reads are tried three times on 502, 503 and 429, while writes and a 400 are sent once. An HTML
// body is left out of the message, but a body of any other type is appended to it.
TEST_F(UserFacingFailureTest, FailedStatusesAreTriedAgainOnlyForReads) {
  ExpectFailures({
      {"GET 503 with HTML, three attempts",
       "GET",
       {503, "<html>busy</html>", "text/html; charset=utf-8"},
       3,
       "Error response from server. Status code: 503"},
      {"POST 503 with HTML, one attempt",
       "POST",
       {503, "<html>busy</html>", "text/html"},
       1,
       "Error response from server. Status code: 503"},
      {"GET 502 undecodable, other type, three attempts",
       "GET",
       {502, "oops", "application/octet-stream"},
       3,
       "Error response from server. Status code: 502; message: oops"},
      {"GET 400 not retried",
       "GET",
       {400, "bad", "application/problem"},
       1,
       "Error response from server. Status code: 400; message: bad"},
      {"GET 429 retried",
       "GET",
       {429, "slow down", "application/x"},
       3,
       "Error response from server. Status code: 429; message: slow down"},
  });
}

// Empty and blank bodies count as success, and so does a write whose 2xx body is not JSON. A read
// that fails to decode is reported once and not retried. Leading blank lines are skipped before
// the first line is quoted. In the last case the 5-byte colour sequence plus 75 x's make the
// 80-byte cut, and the escape byte is then printed as \x1b.
TEST_F(UserFacingFailureTest, SuccessBodyThatIsNotJSONIsAnUnexpectedResponseForAReadOnly) {
  ExpectFailures({
      {"GET 200 empty body succeeds", "GET", {200, ""}, 1, ""},
      {"GET 200 blank body succeeds", "GET", {200, " \r\n"}, 1, ""},
      {"POST 201 undecodable succeeds", "POST", {201, "not json", "text/plain"}, 1, ""},
      {"GET 200 portal page, once",
       "GET",
       {200, "\n<!DOCTYPE html>\n<html><title>Sign in</title></html>\n", "text/html"},
       1,
       R"(Unexpected response from server. Status code: 200; body: "<!DOCTYPE html>...")"},
      {"GET 203 wrong kind of JSON",
       "GET",
       {203, R"(["not","a","thing"])"},
       1,
       R"(Unexpected response from server. Status code: 203; body: "[\"not\",\"a\",\"thing\"]")"},
      {"GET 200 long line with controls, cut and escaped",
       "GET",
       {200, "\x1b[31m" + std::string(100, 'x'), "text/plain"},
       1,
       "Unexpected response from server. Status code: 200; body: \"\\x1b[31m" + std::string(75, 'x') +
           "...\""},
  });
}

// The three attempts share a target and credentials, but each carries a fresh X-Request-Id. The
// user message leaves out the HTML, while the trace keeps it.
TEST_F(RequestTest, EachAttemptHasItsOwnRequestID) {
  TestServer server;
  server.Reply({503, "<p>down</p>", "text/html"});
  NorvaneEndpoint e = Endpoint(server.URL());
  auto reply = e.Call("GET", "/norvane/monitoring/getConfigs?cluster=c1", std::nullopt, nullptr);
  EXPECT_EQ(reply.error.Message(), "Error response from server. Status code: 503");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  std::set<std::string> ids;
  for (const auto& r : requests) {
    EXPECT_EQ(r.target, "/global/v2/norvane/monitoring/getConfigs?cluster=c1");
    EXPECT_THAT(r.Header("X-Request-Id"), MatchesRegex(kUUID));
    EXPECT_THAT(r.HeaderNames(), ::testing::Contains("X-Request-Id"));
    ids.insert(r.Header("X-Request-Id"));
    EXPECT_EQ(r.Header("Authorization"), "Bearer secret-access");
  }
  EXPECT_EQ(ids.size(), 3u);
  // Every attempt is traced with its identifier, the raw HTML once.
  int running = 0;
  for (const std::string& entry : trace->entries) {
    // One "Running retry request" line is written per attempt, each followed by that attempt's
    // identifier.
    if (RE2::FullMatch(entry, std::string("Running retry request\\. X-Request-ID: ") + kUUID)) ++running;
  }
  EXPECT_EQ(running, 3);
  EXPECT_THAT(trace->All(),
              HasSubstr("Raw error contents from server: Error response from server. Status code: "
                        "503; message: <p>down</p>"));
}

// The server reads each request and then closes without a word, so the call has no response. The
// message title-cases the method, quotes the URL, adds the cause and ends with the identifier as
// the incident ID. GET opens three connections and POST opens one.
TEST_F(RequestTest, FailedConnections) {
  // The server takes the connection and closes it without a word.
  RawServer server([](int fd, RawServer&) { RawServer::ReadRequest(fd); });
  for (const std::string method : {"GET", "POST"}) {
    int before = server.Connections();
    NorvaneEndpoint e = Endpoint(server.URL());
    auto reply = e.Call(method, "/norvane/logging/createConfig", std::nullopt, nullptr);
    EXPECT_FALSE(reply.response.has_value());
    std::string title = method == "GET" ? "Get" : "Post";
    EXPECT_THAT(reply.error.Message(),
                MatchesRegex("Request failed to complete:\n" + title + " \"" + server.URL() +
                             "/global/v2/norvane/logging/createConfig\": [^\n]+\n\nIncident ID: " + kUUID));
    EXPECT_EQ(server.Connections() - before, method == "GET" ? 3 : 1) << method;
  }
}

TEST_F(RequestTest, ServerThatNeverAnswersIsBoundedByTheResourceTimeout) {
  RawServer server([](int fd, RawServer& self) {
    RawServer::ReadRequest(fd);
    self.Hold(fd);
  });
  // With a 1s time-out and the server holding the socket open, each attempt ends after about a
  // second: GET takes 2.85 to 4.5s in total over three attempts, and POST takes 0.95 to 2.5s over
  // one.
  env.Set("ZEPHRA_DROM_TIMEOUT", "1");
  for (const std::string method : {"POST", "GET"}) {
    NorvaneEndpoint e = Endpoint(server.URL());
    auto start = std::chrono::steady_clock::now();
    auto reply = e.Call(method, "/norvane/logging/getConfigs?cluster=c", std::nullopt, nullptr);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int attempts = method == "GET" ? 3 : 1;
    EXPECT_GE(seconds, 0.95 * attempts) << method;
    EXPECT_LT(seconds, 1.0 * attempts + 1.5) << method;
    EXPECT_THAT(reply.error.Message(),
                MatchesRegex("Request failed to complete:\nUnable to connect to " + server.URL() +
                             "/global/v2/norvane/logging/getConfigs\\?cluster=c\n\nIncident ID: " + kUUID));
  }
  // The GET iteration's transport error reaches the trace.
  EXPECT_THAT(trace->All(), HasSubstr("HTTP Error: Get \"" + server.URL()));
}

// A reply announced beyond the cap is refused as its head arrives and not
// asked for again: the next answer would be as large.
TEST_F(RequestTest, ReplyAnnouncedBeyondTheCapFailsOnce) {
  // The announced length is above the cap, so the call fails within 3s even though the server
  // holds for 5s. A GET 503, normally retried, still uses a single connection.
  for (int status : {200, 503}) {
    RawServer server([status](int fd, RawServer& self) {
      RawServer::ReadRequest(fd);
      RawServer::Write(fd, "HTTP/1.1 " + std::to_string(status) +
                               " X\r\nContent-Type: application/json\r\n"
                               "Content-Length: 100000000\r\n\r\n[");
      self.Hold(fd, std::chrono::seconds(5));
    });
    NorvaneEndpoint e = Endpoint(server.URL());
    Thing thing;
    sdk::rest::Into target(thing);
    auto start = std::chrono::steady_clock::now();
    auto reply = e.Call("GET", "/norvane/logging/getConfigs?cluster=c", std::nullopt, &target);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << status;
    EXPECT_THAT(reply.error.Message(),
                HasSubstr("Error reading response: response body exceeds the limit of 67108864 bytes"))
        << status;
    EXPECT_EQ(server.Connections(), 1) << status;
  }
}

// Every piece of the body comes within the time-out, but the whole attempt
// is bounded too.
TEST_F(RequestTest, BodyTrickledForeverIsCutOffByTheWholeAttemptLimit) {
  struct Case {
    int status;
    std::string wantError;  // "" = the change was made
  } cases[] = {
      {200, ""},
      {400, "Error reading response: client timeout exceeded while reading the response body"},
  };
  env.Set("ZEPHRA_DROM_TIMEOUT", "1");
  for (const Case& c : cases) {
    RawServer server([&c](int fd, RawServer& self) {
      RawServer::ReadRequest(fd);
      RawServer::Write(fd, "HTTP/1.1 " + std::to_string(c.status) +
                               " X\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n[\"");
      // Up to 300 bytes at 100ms each would take 30s, far past the limit. The loop stops early
      // when Hold returns in under 100ms.
      for (int i = 0; i < 300 && !self.Stopping(); ++i) {
        RawServer::Write(fd, "a");
        if (self.Hold(fd, std::chrono::milliseconds(100)) < std::chrono::milliseconds(100)) return;
      }
    });
    NorvaneEndpoint e = Endpoint(server.URL());
    Thing thing;
    sdk::rest::Into target(thing);
    auto start = std::chrono::steady_clock::now();
    auto reply = e.Call("POST", "/norvane/logging/createConfig",
                               nlohmann::ordered_json{{"cluster", "c"}}, &target);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, kAttemptLimitFactor - 0.05) << c.status;
    EXPECT_LT(seconds, kAttemptLimitFactor + 2.0) << c.status;
    EXPECT_EQ(reply.error.Message(), c.wantError) << c.status;
  }
}

// Settings far beyond what the transport takes are clamped, not overflowed.
TEST_F(RequestTest, HugeResourceTimeoutStillSends) {
  TestServer server;
  server.Reply({200, R"({"name":"n"})"});
  // These settings include the largest and smallest 64-bit values. The request must still succeed
  // and decode, so the limits are clamped rather than overflowed.
  for (const char* setting : {"10000000000", "9223372036854775807", "-9223372036854775808"}) {
    env.Set("ZEPHRA_DROM_TIMEOUT", setting);
    NorvaneEndpoint e = Endpoint(server.URL());
    Thing thing;
    sdk::rest::Into target(thing);
    auto reply =
        e.Call("GET", "/norvane/logging/getConfig?cluster=c&instance=i", std::nullopt, &target);
    EXPECT_FALSE(reply.error) << setting << ": " << reply.error.Message();
    EXPECT_EQ(thing.name, "n") << setting;
  }
}

TEST_F(RequestTest, TraceOfARequest) {
  TestServer server;
  server.Reply({200, R"({"name":"n"})"});
  NorvaneEndpoint e = Endpoint(server.URL());
  Thing thing;
  sdk::rest::Into target(thing);
  auto reply = e.Call("POST", "/norvane/logging/removeConfig",
                             nlohmann::ordered_json{{"cluster", "c"}}, &target);
  ASSERT_FALSE(reply.error) << reply.error.Message();
  EXPECT_EQ(thing.name, "n");

  std::string all = trace->All();
  // No secret reaches the trace.
  EXPECT_THAT(all, ::testing::Not(HasSubstr("secret")));
  const std::string url = server.URL() + "/global/v2";
  EXPECT_THAT(
      all, HasSubstr("Entering makeRequest(): Request URL POST " + url + "/norvane/logging/removeConfig \n"));
  // The URL line ends in a \x1e separator instead of a newline.
  EXPECT_THAT(all, HasSubstr("Request URL POST " + url + "/norvane/logging/removeConfig\x1e"));
  EXPECT_THAT(all, HasSubstr("Entering doRequest()\n"));
  std::string dump;
  for (const std::string& entry : trace->entries) {
    if (entry.rfind("\nREQUEST: [", 0) == 0) dump = entry;
  }
  ASSERT_FALSE(dump.empty()) << all;
  // The dump starts with a timestamp in date-time form, either UTC or with an offset. Credential
  // headers are masked, and the request identifier and the body are left out.
  EXPECT_THAT(dump, MatchesRegex("\nREQUEST: \\[[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                 "(Z|[+-][0-9]{2}:[0-9]{2})\\]\n(.|\r|\n)*"));
  EXPECT_THAT(dump, HasSubstr("POST /global/v2/norvane/logging/removeConfig HTTP/1.1\r\n"));
  EXPECT_THAT(dump, HasSubstr("Authorization: [PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(dump, HasSubstr("X-Auth-Refresh-Token: [PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(dump, HasSubstr("X-Auth-Resource-Account: [PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(dump, ::testing::Not(HasSubstr("X-Request-Id")));
  EXPECT_THAT(dump, ::testing::Not(HasSubstr("{\"cluster\"")));  // no body
  bool response = false;
  for (const std::string& entry : trace->entries) {
    // The response entry carries its timestamp and the elapsed milliseconds.
    response = response || RE2::FullMatch(entry, "\nRESPONSE: \\[[0-9T:+Z-]+\\] Elapsed: [0-9]+ms\n\n");
  }
  EXPECT_TRUE(response) << all;
  EXPECT_THAT(all, HasSubstr("Entering handleError()\n"));
}

TEST_F(RequestTest, HandleErrorAndWrapConnectionError) {
  NorvaneEndpoint e = Endpoint("http://h");
  sdk::rest::Response status503;
  status503.StatusCode = 503;
  wire::APIError withIncident;
  withIncident.Response.ReqID = "inc";
  withIncident.Response.Err = "d";
  withIncident.Response.ID = "c";
  wire::APIError empty;

  // An API error with an incident replaces the given error and stays an APIError. An empty API
  // error keeps the given error, or falls back to the status message when there is none. A 299
  // with no error gives no error, and a missing response passes the error through.
  auto fromAPI = e.ErrorFor(status503, sdk::Error::New("ignored"), &withIncident);
  ASSERT_NE(fromAPI.As<wire::APIError>(), nullptr);
  EXPECT_EQ(fromAPI.Message(), "d (c)\n\nIncident ID: inc");
  EXPECT_EQ(e.ErrorFor(status503, sdk::Error::New("kept"), &empty).Message(), "kept");
  EXPECT_EQ(e.ErrorFor(status503, {}, &empty).Message(),
            "Error response from server. Status code: 503");
  sdk::rest::Response ok;
  ok.StatusCode = 299;
  EXPECT_FALSE(e.ErrorFor(ok, {}, &empty));
  EXPECT_EQ(e.ErrorFor(std::nullopt, sdk::Error::New("x"), &empty).Message(), "x");
  EXPECT_THAT(trace->All(),
              HasSubstr("Request failed with error: &errors.errorString{s:\"kept\"}, &{ 503 }"));

  // With no error there is nothing to wrap, and an empty identifier drops the incident line. A
  // transport error flagged as a connect failure reads "Unable to connect to" the URL, while any
  // other transport error reads as the title-cased method, the quoted URL and the cause.
  EXPECT_FALSE(WrapConnectionError("id", {}));
  EXPECT_EQ(WrapConnectionError("", sdk::Error::New("cause")).Message(),
            "Request failed to complete:\ncause");
  auto layer =
      sdk::Error::Make<sdk::rest::TransportError>("GET", "http://h/x", "TLS handshake timeout", true);
  EXPECT_EQ(WrapConnectionError("id-1", layer).Message(),
            "Request failed to complete:\nUnable to connect to http://h/x\n\nIncident ID: id-1");
  auto plain = sdk::Error::Make<sdk::rest::TransportError>("POST", "http://h/x", "connection refused", false);
  EXPECT_EQ(WrapConnectionError("id-2", plain).Message(),
            "Request failed to complete:\nPost \"http://h/x\": connection refused\n\nIncident ID: id-2");
}

TEST_F(RequestTest, BuildFailureSendsNothing) {
  TestServer server;
  NorvaneEndpoint e = Endpoint(server.URL());
  // A byte that is not valid UTF-8 fails serialisation while the request is built, so nothing
  // reaches the server and the trace records the build error.
  auto reply = e.Call("POST", "/p", nlohmann::ordered_json{{"cluster", "\xff"}}, nullptr);
  EXPECT_THAT(reply.error.Message(), StartsWith("Invalid JSON request: "));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_THAT(trace->All(), HasSubstr("An error occurred while building request:\nInvalid JSON request: "));
}

}  // namespace
}  // namespace plugin::resources
