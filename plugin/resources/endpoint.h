// The client of the configuration service: one per command, built from the
// plug-in context, sending every request with the service's headers, the
// token check, retries and the service's error texts.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/context.h"
#include "wire/config.h"
#include "protect/context.h"
#include "protect/retrier.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/client.h"

namespace plugin::resources {

// Service base URLs without the version prefix.
inline constexpr const char* kProductionBaseURL = "https://containers.tamsor.example";
inline constexpr const char* kTestBaseURL = "https://containers.test.tamsor.example";

// An attempt of a service request, from connecting to the end of the body,
// lasts at most this many times the resource time-out.
inline constexpr int kAttemptLimitFactor = 3;

// A request body: a record already turned into JSON, or none.
using RequestBody = std::optional<nlohmann::ordered_json>;

class Endpoint {
 public:
  std::string AccessToken;  // with its type word, e.g. "Bearer ..."; replaced by a refresh
  std::string BaseURLPath;
  std::string APIVersion;
  std::string AccountID;
  std::string RefreshToken;  // as read when the endpoint was built
  std::shared_ptr<sdk::plugin::PluginContext> PluginContext;
  std::shared_ptr<protect::Context> Context;

  // Left alone by the program; tests shorten the waits with them.
  std::optional<protect::RetrierConfig> RetryConfig;
  std::chrono::milliseconds TokenIssuePause{1000};

  // The access token without its type word, as a server may quote it.
  std::string_view BareAccessToken() const;
  // BaseURLPath with "/global/<APIVersion>" joined to its path.
  std::string GetBaseURL() const;
  // The REST client, made on first use with the resource time-out on every
  // limit of its transport and kAttemptLimitFactor times it on a whole
  // attempt, then reused with its connections.
  std::shared_ptr<sdk::rest::Client> Client();
  // Refreshes the stored IAM token once when it has run out, then pauses so
  // the new token's issue time has passed on the server too.
  sdk::Error RefreshIAMTokenIfNeeded();

 protected:
  std::shared_ptr<sdk::rest::Client> restClient;
};

class NorvaneEndpoint : public Endpoint {
 public:
  std::string Region;
  std::string ResourceGroup;
  std::string BrickwellUsername;
  std::string BrickwellAPIKey;
  bool Global = false;
  std::vector<std::string> Locations;  // one "location" query parameter each
  std::string Locale;

  // The configuration operations; serviceType is "logging" or "monitoring".
  sdk::Error CreateConfig(const std::string& serviceType, const std::string& cluster,
                          const std::string& ingestionKey, const std::string& instance, bool privateEndpoint);
  sdk::Result<wire::ObsConfigs> ListConfig(const std::string& serviceType, const std::string& cluster);
  sdk::Result<wire::ObsConfig> ShowConfig(const std::string& serviceType, const std::string& cluster,
                                           const std::string& instance);
  sdk::Result<wire::MessageResponse> DeleteConfig(const std::string& serviceType, const std::string& cluster,
                                                   const std::string& instance);
  sdk::Error ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                           const std::string& instance, const std::string& newInstance,
                           const std::string& ingestionKey);
  sdk::Error EnableConfig(const std::string& serviceType, const std::string& cluster,
                          const std::string& instance, bool privateEndpoint);
  sdk::Error DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                           const std::string& instance);

  // The steps every operation goes through.
  sdk::rest::Request NewRequest(const std::string& method, const std::string& path, const RequestBody& body,
                                const std::map<std::string, std::string>& extraHeaders) const;
  sdk::rest::Reply MakeRequest(const std::string& method, const std::string& path, const RequestBody& body,
                               sdk::rest::JSONTarget* result);
  sdk::rest::Reply DoRequest(sdk::rest::Request& request, sdk::rest::JSONTarget* result,
                             sdk::rest::JSONTarget* errorTarget);
  sdk::rest::Reply RequestWithRetries(sdk::rest::Request& request, sdk::rest::JSONTarget* result,
                                      sdk::rest::JSONTarget* errorTarget);
  sdk::Error HandleError(const std::optional<sdk::rest::Response>& response, const sdk::Error& err,
                         sdk::rest::JSONTarget* result, sdk::rest::JSONTarget* errorTarget) const;
};

// The endpoint for one command, from the plug-in context kept in the
// application's metadata under "pluginContext" and the --host value.
NorvaneEndpoint GetNorvaneEndpoint(const cli::Context& context, const std::string& host);
NorvaneEndpoint GetNorvaneEndpoint(std::shared_ptr<sdk::plugin::PluginContext> pluginContext,
                                   const std::string& host);

// "api-drom-endpoint" from the environment or the plug-in store; else host
// when given; else the production or the test base URL.
std::string GetNorvaneAPIBaseURLPath(sdk::plugin::PluginContext& pluginContext, const std::string& host);

// "Request failed to complete:\n..." with the incident line when id is set.
sdk::Error WrapConnectionError(const std::string& requestID, const sdk::Error& err);

// A random version-4 UUID; the empty text when the random source fails.
std::string GenerateRequestID();

}  // namespace plugin::resources
