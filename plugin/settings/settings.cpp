/*
 * Reads settings through one order: environment variable, then the plug-in's config store, then a
 * caller default, and turns stored values into text. GetRegion and both IsProd markers go through
 * GetConfigWithDefault, so each can be overridden by a TARN_ variable; the timeout reads its own
 * variable with no store step.
 */
#include "plugin/settings/settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "sdk/format/text.h"

namespace plugin::settings {
namespace {

constexpr std::int64_t kDefaultResourceTimeout = 30;
constexpr const char* kStagingAPIHostKey = "staging-api-host";
constexpr const char* kStagingAPIHostDefault = "api.stage.tamsor.example";
constexpr const char* kTestEnvDomainKey = "test-env-domain";
constexpr const char* kTestEnvDomainDefault = "test.tamsor.example";

// Integers keep their JSON text; other numbers use fixed-form to_chars, so 3.0 gives "3" and 1e21
// gives all 22 digits, not exponent notation.
std::string NumberText(const sdk::plugin::Value& value) {
  if (value.is_number_integer()) return value.dump();
  double d = value.get<double>();
  // Shortest digits that read back as the same number, never in exponent form.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  if (ec != std::errc()) return value.dump();
  return std::string(buffer, end);
}

std::string ValueText(const sdk::plugin::Value& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return NumberText(value);
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  // Lists and maps: their compact JSON.
  return value.dump();
}

}  // namespace

std::string ConfigToEnvVar(const std::string& key) {
  std::string name = "TARN_";
  name.reserve(name.size() + key.size());
  for (char c : key) {
    // The unsigned char cast keeps toupper defined for bytes above 127.
    name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

std::string GetConfigWithDefault(const std::string& key, const std::string& defaultValue,
                                 sdk::plugin::PluginConfig& pluginConfig) {
  // getenv is non-null for a set but empty variable, so an empty override still beats the store.
  if (const char* env = std::getenv(ConfigToEnvVar(key).c_str())) return env;
  auto value = pluginConfig.Get(key);
  if (!value) return defaultValue;
  return ValueText(*value);
}

std::string GetRegion(sdk::plugin::PluginContext& context) {
  return GetConfigWithDefault("region", context.CurrentRegion().Name, context.GetPluginConfig());
}

std::int64_t GetResourceTimeout() {
  const char* env = std::getenv("ZEPHRA_DROM_TIMEOUT");
  // Anything ParseDecimal rejects also falls back to 30 seconds.
  if (env == nullptr || *env == '\0') return kDefaultResourceTimeout;
  return sdk::ParseDecimal(env).value_or(kDefaultResourceTimeout);
}

bool IsProd(sdk::plugin::PluginContext& context) {
  std::string endpoint = context.APIEndpoint();
  auto& config = context.GetPluginConfig();
  std::string stagingHost = GetConfigWithDefault(kStagingAPIHostKey, kStagingAPIHostDefault, config);
  std::string testDomain = GetConfigWithDefault(kTestEnvDomainKey, kTestEnvDomainDefault, config);
  // An empty marker would match every endpoint.
  if (!stagingHost.empty() && endpoint.find(stagingHost) != std::string::npos) return false;
  // Matching is by substring anywhere in the endpoint, so a regional prefix before the test domain
  // still counts as non-production.
  if (!testDomain.empty() && endpoint.find(testDomain) != std::string::npos) return false;
  return true;
}

}  // namespace plugin::settings
