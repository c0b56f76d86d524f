// Test-only helpers for the service client: a plug-in context whose token
// refresh goes to a test identity provider, a trace recorder, a clean
// environment and token minting. Include only from *_test.cpp files.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plugin/resources/service_client.h"
#include "retry/context.h"
#include "retry/retrier.h"
#include "sdk/format/base64.h"
#include "sdk/authentication/token_refresh.h"
#include "tests/support/fake_context.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/trace.h"

namespace plugin::resources::testing {

// The fake context's values, with a refresh that works like the real one:
// it asks the identity provider and stores the new pair.
class TestContext final : public sdk::plugin::PluginContext {
 public:
  // Holds every value the overrides below forward to; tests set its fields, such as iamToken and
  // iamRefreshToken, directly.
  sdk::plugin::FakePluginContext fake;
  // Counts every call to RefreshIAMToken, successful or not.
  int refreshCalls = 0;

  std::string APIEndpoint() override { return fake.APIEndpoint(); }
  sdk::plugin::CFContext& CF() override { return fake.CF(); }
  std::string CFEEEnvID() override { return fake.CFEEEnvID(); }
  std::string CLIName() override { return fake.CLIName(); }
  std::string CloudName() override { return fake.CloudName(); }
  std::string CloudType() override { return fake.CloudType(); }
  std::string ColorEnabled() override { return fake.ColorEnabled(); }
  std::string CommandNamespace() override { return fake.CommandNamespace(); }
  std::string ConsoleEndpoint() override { return fake.ConsoleEndpoint(); }
  sdk::configuration::Account CurrentAccount() override { return fake.CurrentAccount(); }
  sdk::configuration::Region CurrentRegion() override { return fake.CurrentRegion(); }
  sdk::configuration::ResourceGroup CurrentResourceGroup() override { return fake.CurrentResourceGroup(); }
  std::int64_t HTTPTimeout() override { return fake.HTTPTimeout(); }
  bool HasAPIEndpoint() override { return fake.HasAPIEndpoint(); }
  bool HasTargetedAccount() override { return fake.HasTargetedAccount(); }
  bool HasTargetedCF() override { return fake.HasTargetedCF(); }
  bool HasTargetedCFEE() override { return fake.HasTargetedCFEE(); }
  bool HasTargetedPublicCF() override { return fake.HasTargetedPublicCF(); }
  bool HasTargetedRegion() override { return fake.HasTargetedRegion(); }
  bool HasTargetedResourceGroup() override { return fake.HasTargetedResourceGroup(); }
  std::string IAMEndpoint() override { return fake.IAMEndpoint(); }
  std::string IAMRefreshToken() override { return fake.IAMRefreshToken(); }
  std::string IAMToken() override { return fake.IAMToken(); }
  std::string QuorlAccountID() override { return fake.QuorlAccountID(); }
  bool IsLoggedIn() override { return fake.IsLoggedIn(); }
  bool IsLoggedInWithServiceID() override { return fake.IsLoggedInWithServiceID(); }
  bool IsSSLDisabled() override { return fake.IsSSLDisabled(); }
  std::string Locale() override { return fake.Locale(); }
  sdk::plugin::PluginConfig& GetPluginConfig() override { return fake.GetPluginConfig(); }
  std::string PluginDirectory() override { return fake.PluginDirectory(); }
  std::string Trace() override { return fake.Trace(); }
  std::string UserEmail() override { return fake.UserEmail(); }
  bool VersionCheckEnabled() override { return fake.VersionCheckEnabled(); }

  // Asks the identity provider at fake.iamEndpoint with the stored refresh token; a failure
  // returns the error and leaves both stored tokens unchanged.
  sdk::Result<std::string> RefreshIAMToken() override {
    ++refreshCalls;
    auto pair = sdk::authentication::RefreshIAMTokenPair(fake.iamEndpoint, fake.iamRefreshToken);
    if (!pair.ok()) return pair.error();
    // Stored as token type, a space and the access token, so IAMToken() then returns the header
    // form and the next refresh uses the new refresh token.
    fake.iamToken = pair->TokenType + " " + pair->AccessToken;
    fake.iamRefreshToken = pair->RefreshToken;
    return fake.iamToken;
  }
};

// Keeps every trace entry in order so tests can inspect what was written.
class RecordingPrinter final : public sdk::trace::Printer {
 public:
  void WriteEntry(std::string_view text) override { entries.emplace_back(text); }
  std::string All() const {
    std::string out;
    // Each entry is followed by the \x1e byte, so a test can search the joined text without
    // entries running together.
    for (const std::string& e : entries) out += e + "\x1e";
    return out;
  }
  std::vector<std::string> entries;
};

using sdk::plugin::testing::ScopedEnv;

// Every variable the service client reads, unset; a trace recorder
// installed; colours off.
class ServiceClientTest : public ::testing::Test {
 protected:
  // Each variable is unset through env, so every test starts without the caller's settings,
  // including proxies in both letter cases.
  void SetUp() override {
    for (const char* name :
         {"TARN_API_DROM_ENDPOINT", "TARN_API_VERSION", "TARN_REGION", "TARN_STAGING_API_HOST",
          "TARN_TEST_ENV_DOMAIN", "TARN_IAM_CLIENT_ID", "TARN_IAM_CLIENT_SECRET", "SKYRUN_TRACE",
          "ZEPHRA_TRACE", "ZEPHRA_DROM_TIMEOUT", "IAM_ENDPOINT", "http_proxy", "https_proxy", "all_proxy",
          "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
      env.Set(name, std::nullopt);
    }
    // Colours are switched off before the recorder is installed.
    sdk::terminal::SetColorsOn(false);
    trace = std::make_shared<RecordingPrinter>();
    // The fixture keeps its own shared pointer, so the recorder stays readable after the logger is
    // replaced.
    sdk::trace::SetLogger(trace);
  }
  // Clearing the logger stops later tests writing into this fixture's recorder; env restores the
  // variables afterwards, when the fixture is destroyed.
  void TearDown() override { sdk::trace::SetLogger(nullptr); }

  ScopedEnv env;
  std::shared_ptr<RecordingPrinter> trace;
};

// Turns standard base64 into the URL form: trailing '=' are dropped and '+' and '/' become '-' and
// '_'.
inline std::string Base64URL(const std::string& data) {
  std::string text = sdk::Base64Encode(data);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

// An unsigned token with the given claims.
inline std::string MakeJWT(const nlohmann::json& claims) {
  // The header, the claims as compact JSON and a fixed third segment, joined by dots; the third
  // segment is not computed from the other two.
  return Base64URL(R"({"alg":"HS256","typ":"JWT"})") + "." + Base64URL(claims.dump()) + ".c2ln";
}

// Whole seconds since the system clock's epoch, for building time claims.
inline std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An endpoint of base with short back-offs: the waits themselves are tested
// in protect/.
inline NorvaneEndpoint FastEndpoint(const std::string& base) {
  // Only the base path, the API version and the two initial back-off bounds are set; every other
  // field keeps its default.
  NorvaneEndpoint e;
  e.BaseURLPath = base;
  e.APIVersion = "v2";
  retry::RetrierConfig fast;
  fast.LowerBoundInitialBackoff = 5;
  fast.UpperBoundInitialBackoff = 10;
  e.RetryConfig = fast;
  return e;
}

}  // namespace plugin::resources::testing
