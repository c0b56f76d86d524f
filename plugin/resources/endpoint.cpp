/*
 * Builds one service endpoint from the plug-in context, or without login when there is none, and
 * decides its base URL. MakeRequest is the route every call takes: a token refresh check, then
 * NewRequest to set the headers, query and body, then DoRequest with an error target for the
 * service's error bodies. The REST client is made lazily on first use and kept in restClient for
 * reuse. Random request IDs are also produced here.
 */
#include "plugin/resources/endpoint.h"

#include "wire/errors.h"
#include "plugin/settings/settings.h"
#include "sdk/plugin/env.h"
#include "sdk/rest/curl_client.h"
#include "sdk/rest/random.h"
#include "sdk/rest/url.h"
#include "sdk/trace/trace.h"

namespace plugin::resources {
namespace {

constexpr const char* kPragma =
    "akamai-x-cache-on, akamai-x-cache-remote-on, akamai-x-check-cacheable, akamai-x-get-cache-key, "
    "akamai-x-get-extracted-values, akamai-x-get-nonces, akamai-x-get-ssl-client-session-id, "
    "akamai-x-get-true-cache-key, akamai-x-serial-no, akamai-x-get-request-id, akamai-x-feo-trace";

}  // namespace

// A missing "pluginContext" entry becomes a null context, which takes the no-login branch below.
NorvaneEndpoint GetNorvaneEndpoint(const cli::Context& context, const std::string& host) {
  auto stored = context.Metadata<std::shared_ptr<sdk::plugin::PluginContext>>("pluginContext");
  return GetNorvaneEndpoint(stored ? *stored : nullptr, host);
}

// With a context, every credential, region, account, resource group and locale field is copied
// from it. Without one, only the base URL and version are set.
NorvaneEndpoint GetNorvaneEndpoint(std::shared_ptr<sdk::plugin::PluginContext> pluginContext,
                                   const std::string& host) {
  NorvaneEndpoint endpoint;
  if (pluginContext) {
    sdk::plugin::PluginContext& c = *pluginContext;
    endpoint.Region = settings::GetRegion(c);
    endpoint.AccessToken = c.IAMToken();
    endpoint.BaseURLPath = GetNorvaneAPIBaseURLPath(c, host);
    // The plug-in configuration can override the version; "v2" is the default.
    endpoint.APIVersion = settings::GetConfigWithDefault("api-version", "v2", c.GetPluginConfig());
    endpoint.RefreshToken = c.IAMRefreshToken();
    endpoint.AccountID = c.CurrentAccount().GUID;
    endpoint.ResourceGroup = c.CurrentResourceGroup().GUID;
    endpoint.Locale = c.Locale();
  } else {
    // No context means no login: requests go out without credentials and
    // the service answers for itself.
    endpoint.BaseURLPath = host.empty() ? kProductionBaseURL : host;
    endpoint.APIVersion = "v2";
  }
  // Moved last, because the branch above still reads pluginContext.
  endpoint.PluginContext = std::move(pluginContext);
  endpoint.Context = protect::Context::Background();
  endpoint.Global = true;
  return endpoint;
}

// Precedence: a configured "api-drom-endpoint" value comes first, then a non-empty host, then the
// production or test URL, depending on IsProd.
std::string GetNorvaneAPIBaseURLPath(sdk::plugin::PluginContext& pluginContext, const std::string& host) {
  std::string fallback = host;
  if (fallback.empty()) fallback = settings::IsProd(pluginContext) ? kProductionBaseURL : kTestBaseURL;
  return settings::GetConfigWithDefault("api-drom-endpoint", fallback, pluginContext.GetPluginConfig());
}

// Returns BaseURLPath unchanged when the version is empty or the URL cannot be parsed. Otherwise
// "global" and the version are joined onto the existing path, so a base with an empty path ends in
// "/global/v2".
std::string Endpoint::GetBaseURL() const {
  if (APIVersion.empty()) return BaseURLPath;
  auto url = sdk::rest::ParseURL(BaseURLPath);
  if (!url.ok()) return BaseURLPath;
  url.value().Path = sdk::rest::JoinPath({url->Path, "global", APIVersion});
  return url->String();
}

// Later calls return the same client whatever the settings are then, because the time-out is read
// only on first use.
std::shared_ptr<sdk::rest::Client> Endpoint::Client() {
  if (!restClient) {
    auto seconds = std::chrono::seconds(settings::GetResourceTimeout());
    auto options = sdk::rest::TransportOptions::Uniform(seconds);
    auto http = std::make_shared<sdk::rest::CurlHTTPClient>(options);
    // Each wait has its limit, and so has the whole attempt: a body that
    // trickles in a byte at a time never waits long for its next piece.
    if (options.ResponseHeaderTimeout.count() > 0) {
      http->SetTimeout(kAttemptLimitFactor * options.ResponseHeaderTimeout);
    }
    auto client = std::make_shared<sdk::rest::Client>();
    client->HTTPClient = std::move(http);
    restClient = std::move(client);
  }
  return restClient;
}

sdk::rest::Request NorvaneEndpoint::NewRequest(const std::string& method, const std::string& path,
                                               const RequestBody& body,
                                               const std::map<std::string, std::string>& extraHeaders) const {
  sdk::trace::Logger().Printf("Entering newRequest() Request URL is %s %s \n", method, path);
  sdk::rest::Request request = sdk::rest::NewRequest(GetBaseURL() + path);
  request.Method(method);
  bool regionGiven = false;
  // Extra headers go in first; an X-Region among them stops Region from being applied.
  for (const auto& [name, value] : extraHeaders) {
    request.Set(name, value);
    if (name == "X-Region") regionGiven = true;
  }
  request.Set("Authorization", AccessToken);
  request.Set("X-Auth-Refresh-Token", RefreshToken);
  request.Set("X-Auth-Resource-Account", AccountID);
  // Each location adds its own "location" query parameter rather than a joined list.
  for (const std::string& location : Locations) request.Query("location", location);
  if (!Region.empty() && !regionGiven) request.Set("X-Region", Region);
  if (!Locale.empty()) request.Set("Accept-Language", Locale);
  request.Set("Accept", "application/json");
  request.Set("Content-Type", "application/json");
  if (!sdk::plugin::EnvTrace.Get().empty()) request.Set("Pragma", kPragma);
  // Only present bodies are attached; reads pass std::nullopt.
  if (body) request.Body(*body);
  return request;
}

sdk::rest::Reply NorvaneEndpoint::MakeRequest(const std::string& method, const std::string& path,
                                              const RequestBody& body, sdk::rest::JSONTarget* result) {
  auto& trace = sdk::trace::Logger();
  trace.Printf("Entering makeRequest(): Request URL %s %s%s \n", method, GetBaseURL(), path);
  // If the refresh fails, no request is built and the reply has no response.
  if (sdk::Error err = RefreshIAMTokenIfNeeded()) return sdk::rest::Reply{std::nullopt, err};
  sdk::rest::Request request = NewRequest(method, path, body, {});
  trace.Printf("Request URL %s %s%s", method, GetBaseURL(), path);
  // A local target for the service's error body; it lives until DoRequest returns.
  wire::APIError errorTarget;
  return DoRequest(request, result, &errorTarget);
}

// Sixteen random bytes are printed as lowercase hex in 8-4-4-4-12 groups, 36 characters in all. If
// the random fill fails, the error is traced and an empty ID is returned.
std::string GenerateRequestID() {
  unsigned char bytes[16];
  if (sdk::Error err = sdk::rest::FillRandom(bytes, sizeof bytes)) {
    sdk::trace::Logger().Println("Error generating request ID:", err);
    return "";
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    // A hyphen goes before bytes 4, 6, 8 and 10, which gives the four group breaks.
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    // High nibble first, then low, so each byte becomes two hex digits.
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 15];
  }
  return id;
}

}  // namespace plugin::resources
