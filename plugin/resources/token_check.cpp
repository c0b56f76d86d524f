#include "plugin/resources/token_check.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "plugin/resources/service_client.h"
#include "sdk/authentication/errors.h"
#include "sdk/format/base64.h"
#include "sdk/rest/http.h"
#include "sdk/rest/json_decode.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::resources {
namespace {

std::optional<nlohmann::json> DecodeSegment(const std::string& segment) {
  std::optional<std::string> bytes = sdk::DecodeBase64URL(segment);
  if (!bytes) return std::nullopt;
  try {
    return nlohmann::json::parse(*bytes);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

sdk::Result<JWTClaims> ParseJWTToken(const std::string& token) {
  std::string text = token;
  if (text.rfind("bearer ", 0) == 0 || text.rfind("Bearer ", 0) == 0) text = text.substr(7);
  std::size_t first = text.find('.');
  std::size_t second = first == std::string::npos ? first : text.find('.', first + 1);
  if (second == std::string::npos || text.find('.', second + 1) != std::string::npos) {
    return sdk::Error::New("cannot parse token");
  }
  auto header = DecodeSegment(text.substr(0, first));
  if (!header || !header->is_object()) return sdk::Error::New("token malformed");

  JWTClaims claims;
  if (auto payload = DecodeSegment(text.substr(first + 1, second - first - 1))) {
    // Each claim on its own: one of the wrong kind leaves only itself empty.
    auto read = [&](const char* key, auto& field) {
      sdk::rest::JSONObject(*payload, "StandardClaims").Field(key, field);
    };
    read("aud", claims.Audience);
    read("exp", claims.ExpiresAt);
    read("jti", claims.Id);
    read("iat", claims.IssuedAt);
    read("iss", claims.Issuer);
    read("nbf", claims.NotBefore);
    read("sub", claims.Subject);
  }
  return claims;
}

bool TokenOutOfDate(const JWTClaims& claims, std::int64_t now) {
  if (claims.ExpiresAt != 0 && claims.ExpiresAt < now) return true;
  if (claims.IssuedAt != 0 && claims.IssuedAt > now) return true;
  return claims.NotBefore != 0 && claims.NotBefore > now;
}

sdk::Error Endpoint::RefreshIAMTokenIfNeeded() {
  auto& trace = sdk::trace::Logger();
  trace.Println("Validating IAM token locally");
  if (!PluginContext) return {};
  auto claims = ParseJWTToken(PluginContext->IAMToken());
  if (!claims.ok()) return {};
  auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  if (!TokenOutOfDate(*claims, now.count())) return {};

  trace.Println("The IAM token is expired, attempting to refresh");
  auto refreshed = PluginContext->RefreshIAMToken();
  if (!refreshed.ok()) {
    // The identity provider's own words may quote the tokens sent to it.
    if (trace.Enabled()) {
      const std::string accessToken = PluginContext->IAMToken();
      const std::string_view bare = std::string_view(accessToken).substr(accessToken.rfind(' ') + 1);
      trace.Println("Failed to refresh IAM token:",
                    sdk::trace::Sanitize(refreshed.error().Message(), {PluginContext->IAMRefreshToken(), bare}));
    }
    // Only the identity provider's own refusal asks for a new login. Any
    // other failure (no answer, a proxy, a reply that broke off or is not
    // the provider's) is a failed request: logging in again would not mend it.
    if (sdk::authentication::NeedsNewLogin(refreshed.error())) {
      // The host as the user runs it: skyrun, or what started the plug-in.
      std::string host = PluginContext->CLIName();
      if (host.empty()) host = "skyrun";
      return sdk::Error::New("Login token is expired. Please update tokens using '" + host + " login' and try again");
    }
    if (const auto* undecodable = refreshed.error().As<sdk::rest::UndecodableBodyError>()) {
      return WrapConnectionError("", UnexpectedResponse(*undecodable));
    }
    return WrapConnectionError("", refreshed.error());
  }
  trace.Println("Updated IAM token successfully.");
  AccessToken = refreshed.value();
  trace.Println("Sleeping for a moment to allow token issue time to become valid");
  std::this_thread::sleep_for(TokenIssuePause);
  return {};
}

}  // namespace plugin::resources
