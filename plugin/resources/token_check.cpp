// Whether the stored IAM token is still good, and its refresh when it is not.
#include <chrono>
#include <thread>

#include "plugin/resources/service_client.h"
#include "sdk/authentication/errors.h"
#include "sdk/configuration/token_info.h"
#include "sdk/rest/json_decode.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::resources {

sdk::Error Endpoint::RefreshIAMTokenIfNeeded() {
  auto& trace = sdk::trace::Logger();
  trace.Println("Validating IAM token locally");
  if (!PluginContext) return {};
  auto claims = sdk::configuration::ParseJWTToken(PluginContext->IAMToken());
  if (!claims.ok()) return {};
  auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  if (!sdk::configuration::TokenOutOfDate(*claims, now.count())) return {};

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
