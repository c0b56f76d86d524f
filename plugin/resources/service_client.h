// The client of the configuration service: one per command, built from the
// plug-in context. Every operation goes the same way: Call checks the token
// and builds the request with the service's headers (ServiceRequest), Send
// traces it, tries it as often as its method allows (retry/) and maps the
// outcome to the error the user reads (ErrorFor).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "retry/retrier.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/rest/client.h"
#include "wire/config.h"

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

  // Left alone by the program; tests shorten the waits with them.
  std::optional<retry::RetrierConfig> RetryConfig;
  std::chrono::milliseconds TokenIssuePause{1000};

  // The access token without its type word, as a server may quote it.
  std::string_view BareAccessToken() const;
  // BaseURLPath with "/global/<APIVersion>" joined to its path, parsed once
  // for the two it is made of.
  const std::string& GetBaseURL() const;
  // The REST client, made on first use with the resource time-out on every
  // limit of its transport and kAttemptLimitFactor times it on a whole
  // attempt, then reused with its connections.
  std::shared_ptr<sdk::rest::Client> Client();
  // Refreshes the stored IAM token once when it has run out, then pauses so
  // the new token's issue time has passed on the server too.
  sdk::Error RefreshIAMTokenIfNeeded();

 protected:
  std::shared_ptr<sdk::rest::Client> restClient;

 private:
  struct BaseURL {
    std::string path, version, url;
  };
  mutable std::optional<BaseURL> baseURL_;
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

  // The request for the path below the base URL, with the service's headers.
  sdk::rest::Request ServiceRequest(const std::string& method, const std::string& path, const RequestBody& body,
                                    const std::map<std::string, std::string>& extraHeaders) const;
  // The one entry of every operation: the token check, the request, Send.
  sdk::rest::Reply Call(const std::string& method, const std::string& path, const RequestBody& body,
                        sdk::rest::JSONTarget* result);
  // The request built once, traced, tried as often as its method allows, and
  // its outcome mapped to the error the user reads.
  sdk::rest::Reply Send(const sdk::rest::Request& request, sdk::rest::JSONTarget* result,
                        sdk::rest::JSONTarget* errorTarget);
  // The error the user reads for an outcome.
  sdk::Error ErrorFor(const std::optional<sdk::rest::Response>& response, const sdk::Error& err,
                      sdk::rest::JSONTarget* errorTarget) const;

 private:
  // Each attempt sends the built request with a request identifier of its own.
  sdk::rest::Reply Attempts(sdk::rest::HTTPRequest& request, sdk::rest::JSONTarget* result,
                            sdk::rest::JSONTarget* errorTarget);
  // One operation: its trace lines, the texts its body carries checked, and the call.
  template <class Reply>
  sdk::Result<Reply> Operation(const char* name, const std::string& arguments,
                               std::initializer_list<std::pair<std::string_view, const std::string*>> texts,
                               const char* method, const std::string& path, const RequestBody& body);
};

// The endpoint for one command, from the plug-in context and the --host value.
NorvaneEndpoint GetNorvaneEndpoint(std::shared_ptr<sdk::plugin::PluginContext> pluginContext,
                                   const std::string& host);

// "api-drom-endpoint" from the environment or the plug-in store; else host
// when given; else the production or the test base URL.
std::string GetNorvaneAPIBaseURLPath(sdk::plugin::PluginContext& pluginContext, const std::string& host);

// "Request failed to complete:\n..." with the incident line when id is set.
sdk::Error WrapConnectionError(const std::string& requestID, const sdk::Error& err);

// A 2xx reply that is not the JSON asked for (a portal's sign-in page, a
// proxy's notice), as the user reads it: "Unexpected response from server.
// Status code: 200; body: \"<!DOCTYPE html>...\"", the body's first line cut
// at 80 bytes ("..." when more follows) and quoted so that nothing in it
// reaches the terminal raw.
sdk::Error UnexpectedResponse(const sdk::rest::UndecodableBodyError& err);

// A random version-4 UUID; the empty text when the random source fails.
std::string GenerateRequestID();

}  // namespace plugin::resources
