/*
 * Tests how a NorvaneEndpoint is built from a plug-in context or a command context, how its base
 * URL is chosen and versioned, which headers its requests carry, what request IDs look like, and
 * how its HTTP client is made. EndpointTest fills a fresh TestContext with a fake login, account,
 * group, region, locale and API endpoint before each test. The tests then change the fake's config
 * map and environment variables to steer the code under test. Cases are run in loops and labelled,
 * so a failing case names itself in the output.
 */
#include "plugin/resources/endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <set>

#include "cli/app.h"
#include "plugin/resources/test_support.h"
#include "sdk/rest/curl_client.h"

namespace plugin::resources {
namespace {

using testing::ServiceClientTest;
using testing::TestContext;

class EndpointTest : public ServiceClientTest {
 protected:
  void SetUp() override {
    // The base fixture's SetUp runs before this fixture builds its own context on top of it.
    ServiceClientTest::SetUp();
    // A new context per test keeps config values written by one test, such as the region override
    // below, out of the next.
    context = std::make_shared<TestContext>();
    auto& f = context->fake;
    // The token keeps its "Bearer " prefix; the endpoint and the Authorization header carry it
    // unchanged.
    f.iamToken = "Bearer access";
    f.iamRefreshToken = "refresh";
    f.account.GUID = "account-guid";
    f.resourceGroup.GUID = "group-guid";
    f.region.Name = "tm-central";
    f.locale = "de_DE";
    // The BaseURLChoice cases show this value choosing between the production and test base URLs
    // when no host is given.
    f.apiEndpoint = "https://api.tamsor.example";
  }
  std::shared_ptr<TestContext> context;
};

TEST_F(EndpointTest, BuiltFromTheContext) {
  // A host is given and the plug-in config is empty, so the host becomes the base path and the API
  // version falls back to "v2".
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
  ASSERT_NE(e.Context, nullptr);
  // The endpoint comes with a context that has not been cancelled.
  EXPECT_FALSE(e.Context->Done());

  // Values in the plug-in config take precedence over the context's region and the "v2" default.
  context->fake.config.values["region"] = "tm-south";
  context->fake.config.values["api-version"] = "v3";
  e = GetNorvaneEndpoint(context, "");
  EXPECT_EQ(e.Region, "tm-south");
  EXPECT_EQ(e.APIVersion, "v3");
}

TEST_F(EndpointTest, FromTheCommandContext) {
  cli::App app;
  // The command-context overload finds the plug-in context under this metadata key.
  app.Metadata["pluginContext"] = std::shared_ptr<sdk::plugin::PluginContext>(context);
  cli::Command leaf;
  leaf.Name = "leaf";
  std::string baseURL;
  leaf.Action = [&](cli::Context& c) {
    baseURL = GetNorvaneEndpoint(c, "http://h:1").GetBaseURL();
    return sdk::Error();
  };
  app.Commands = {leaf};
  // The first argument stands for the program name; a falsy error means the leaf action ran and
  // succeeded.
  ASSERT_FALSE(app.Run({"x", "leaf"}));
  EXPECT_EQ(baseURL, "http://h:1/global/v2");
}

TEST_F(EndpointTest, BaseURLChoice) {
  struct Case {
    const char* name;
    std::string host;
    std::optional<std::string> env;
    std::optional<std::string> stored;
    std::string apiEndpoint;
    std::string want;
  };
  // Precedence, traced through the cases: environment variable, then stored config value, then
  // host, then a production or test URL picked from the API endpoint's domain.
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
    // Scoped per case so one case's environment variable does not reach the next.
    testing::ScopedEnv scoped;
    scoped.Set("TARN_API_DROM_ENDPOINT", c.env);
    // Erased first so a stored value from an earlier case cannot linger into a case that has none.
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
  // The join cleans the path: "//api/./x/../" with "v1" becomes "/api/global/v1". An empty version
  // or an unparsable base leaves the text as given, and a query stays after the new path.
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
    NorvaneEndpoint e;
    e.BaseURLPath = c.base;
    e.APIVersion = c.version;
    EXPECT_EQ(e.GetBaseURL(), c.want) << c.base;
  }
}

// Flattens a built request's headers into a map and fails the test if any header has more than one
// value, so a header set twice would show up here.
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
  sdk::rest::Request request = e.NewRequest("GET", "/norvane/logging/getConfigs?cluster=c", std::nullopt, {});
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
  // The trace line holds the method and the relative path, not the full URL.
  EXPECT_THAT(trace->entries, ::testing::Contains("Entering newRequest() Request URL is GET "
                                                  "/norvane/logging/getConfigs?cluster=c \n"));

  // Tracing on in any form adds Pragma; no region and no locale drop theirs;
  // empty credentials are still sent.
  env.Set("ZEPHRA_TRACE", "false");
  // A default endpoint with no credentials, region or locale.
  NorvaneEndpoint bare;
  bare.BaseURLPath = "http://h";
  bare.APIVersion = "v2";
  auto headers = Headers(bare.NewRequest("POST", "/p", std::nullopt, {}));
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
  EXPECT_EQ(Headers(bare.NewRequest("POST", "/p", std::nullopt, {})).count("Pragma"), 0u);
  env.Set("SKYRUN_TRACE", "/tmp/trace.log");
  EXPECT_EQ(Headers(bare.NewRequest("POST", "/p", std::nullopt, {})).count("Pragma"), 1u);

  // A region given as an extra header wins; locations become query parameters.
  e.Locations = {"fra02", "ams03"};
  // The location parameters end up before the path's own "x=1", one per entry in list order, and
  // the body is serialized as compact JSON.
  auto withExtra = e.NewRequest("GET", "/p?x=1", nlohmann::ordered_json{{"k", 1}}, {{"X-Region", "other"}});
  EXPECT_EQ(Headers(withExtra)["X-Region"], "other");
  auto built = withExtra.Build();
  EXPECT_EQ(built->URL, "http://h/global/v2/p?location=fra02&location=ams03&x=1");
  EXPECT_EQ(*built->Body, "{\"k\":1}");
}

TEST_F(EndpointTest, RequestIDs) {
  std::set<std::string> seen;
  // Fifty IDs must each match the version-4 UUID layout, and the set must end with 50 entries, so
  // no ID repeats.
  for (int i = 0; i < 50; ++i) {
    std::string id = GenerateRequestID();
    EXPECT_TRUE(RE2::FullMatch(id, "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))
        << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(EndpointTest, ClientMadeOnceWithTheResourceTimeout) {
  struct Case {
    std::optional<std::string> setting;
    std::chrono::milliseconds want;
  };
  // Unset gives the 30-second default; "0" gives zero for every wait and for the whole-attempt
  // limit.
  const Case cases[] = {{std::nullopt, std::chrono::seconds(30)}, {"7", std::chrono::seconds(7)}, {"0", {}}};
  for (const Case& c : cases) {
    env.Set("ZEPHRA_DROM_TIMEOUT", c.setting);
    // A new endpoint per case, because an endpoint keeps the first client it makes and would not
    // read the new setting.
    NorvaneEndpoint e;
    auto client = e.Client();
    // The second call returns the cached client, not a new one.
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
    // No default headers: every header is set per request.
    EXPECT_TRUE(client->DefaultHeader.empty());
  }
}

}  // namespace
}  // namespace plugin::resources
