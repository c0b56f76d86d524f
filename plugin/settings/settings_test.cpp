/*
 * Checks the settings lookups against a fake context and config, setting or clearing environment
 * variables per case. Table rows run under SCOPED_TRACE so a failure names its row; the IsProd
 * tests clear the TARN_ marker overrides first so the built-in or stored markers are the ones
 * compared.
 */
#include "plugin/settings/settings.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_context.h"

namespace plugin::settings {
namespace {

using sdk::plugin::testing::ScopedEnv;

TEST(ConfigToEnvVar, UpperCasesAndReplacesDashes) {
  EXPECT_EQ(ConfigToEnvVar("api-version"), "TARN_API_VERSION");
  EXPECT_EQ(ConfigToEnvVar("region"), "TARN_REGION");
  EXPECT_EQ(ConfigToEnvVar("api-drom-endpoint"), "TARN_API_DROM_ENDPOINT");
  // An empty key still yields the bare prefix.
  EXPECT_EQ(ConfigToEnvVar(""), "TARN_");
}

TEST(GetConfigWithDefault, EnvironmentThenStoreThenDefault) {
  struct Case {
    const char* name;
    std::optional<std::string> env;
    std::optional<sdk::plugin::Value> stored;
    std::string want;
  };
  // Rows cover each step of the lookup order and how each stored type becomes text: integer and
  // fixed-form float digits, bare true or false, compact JSON for a list, and a stored null
  // treated as no value.
  const std::vector<Case> cases = {
      {"default when nothing is set", std::nullopt, std::nullopt, "dflt"},
      {"environment wins over the store", "from-env", sdk::plugin::Value("from-store"), "from-env"},
      {"empty environment value still wins", "", sdk::plugin::Value("from-store"), ""},
      {"stored text", std::nullopt, sdk::plugin::Value("v2"), "v2"},
      {"stored integer", std::nullopt, sdk::plugin::Value(3), "3"},
      {"stored negative integer", std::nullopt, sdk::plugin::Value(-12), "-12"},
      {"stored whole float", std::nullopt, sdk::plugin::Value(3.0), "3"},
      {"stored fraction", std::nullopt, sdk::plugin::Value(0.25), "0.25"},
      {"stored large float", std::nullopt, sdk::plugin::Value(1e21), "1000000000000000000000"},
      {"stored true", std::nullopt, sdk::plugin::Value(true), "true"},
      {"stored false", std::nullopt, sdk::plugin::Value(false), "false"},
      {"stored null counts as absent", std::nullopt, sdk::plugin::Value(nullptr), "dflt"},
      {"stored list", std::nullopt, sdk::plugin::Value::parse(R"(["a",1])"), R"(["a",1])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row sets TARN_API_VERSION itself, nullopt meaning unset, and gets a fresh config.
    ScopedEnv env;
    env.Set("TARN_API_VERSION", c.env);
    sdk::plugin::FakePluginConfig config;
    if (c.stored) config.values["api-version"] = *c.stored;
    EXPECT_EQ(GetConfigWithDefault("api-version", "dflt", config), c.want);
  }
}

TEST(GetRegion, OverrideThenStoreThenTargetedRegion) {
  ScopedEnv env;
  // The steps run in order on one context: no override or stored value gives the targeted region,
  // a stored value then wins, and an override, even empty, wins over both.
  env.Set("TARN_REGION", std::nullopt);
  sdk::plugin::FakePluginContext context;
  context.region.Name = "tm-south";
  EXPECT_EQ(GetRegion(context), "tm-south");

  context.config.values["region"] = "tm-central";
  EXPECT_EQ(GetRegion(context), "tm-central");

  env.Set("TARN_REGION", "");
  EXPECT_EQ(GetRegion(context), "");
  env.Set("TARN_REGION", "tm-far-east");
  EXPECT_EQ(GetRegion(context), "tm-far-east");
}

TEST(GetResourceTimeout, ParsesDecimalSecondsOrFallsBackTo30) {
  struct Case {
    std::optional<std::string> env;
    std::int64_t want;
  };
  // Only plain decimal with at most one sign passes; a unit suffix, leading space, fraction or a
  // value past the 64-bit range falls back to 30.
  const std::vector<Case> cases = {
      {std::nullopt, 30},
      {"", 30},
      {"10s", 30},
      {"0", 0},
      {"10", 10},
      {"-5", -5},
      {"+7", 7},
      {"+-7", 30},
      {" 7", 30},
      {"1.5", 30},
      {"99999999999999999999", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.value_or("<unset>"));
    ScopedEnv env;
    env.Set("ZEPHRA_DROM_TIMEOUT", c.env);
    EXPECT_EQ(GetResourceTimeout(), c.want);
  }
}

TEST(IsProd, NonProductionMarkersInTheAPIEndpoint) {
  ScopedEnv env;
  // Clearing the overrides leaves the built-in staging host and test domain in force.
  env.Set("TARN_STAGING_API_HOST", std::nullopt);
  env.Set("TARN_TEST_ENV_DOMAIN", std::nullopt);
  struct Case {
    std::string endpoint;
    bool want;
  };
  const std::vector<Case> cases = {
      {"https://api.tamsor.example", true},
      {"", true},
      {"https://api.stage.tamsor.example", false},
      {"https://api.eu.test.tamsor.example", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    sdk::plugin::FakePluginContext context;
    context.apiEndpoint = c.endpoint;
    EXPECT_EQ(IsProd(context), c.want);
  }
}

TEST(IsProd, MarkersAreSettings) {
  ScopedEnv env;
  env.Set("TARN_STAGING_API_HOST", "api.preprod.example");
  env.Set("TARN_TEST_ENV_DOMAIN", std::nullopt);
  sdk::plugin::FakePluginContext context;
  // With the staging host overridden, only the new host is non-production; the built-in staging
  // endpoint now counts as production.
  context.apiEndpoint = "https://api.preprod.example";
  EXPECT_FALSE(IsProd(context));
  context.apiEndpoint = "https://api.stage.tamsor.example";
  EXPECT_TRUE(IsProd(context));

  // The stored test domain is used because its TARN_ variable is unset.
  context.config.values["test-env-domain"] = "qa.example";
  context.apiEndpoint = "https://api.qa.example";
  EXPECT_FALSE(IsProd(context));
}

}  // namespace
}  // namespace plugin::settings
