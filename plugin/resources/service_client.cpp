/*
 * Builds NorvaneEndpoint values from a plug-in context, works out and caches their versioned base
 * URL, and gives each endpoint a single lazily made REST client. A service call goes from Call to
 * ServiceRequest, which sets the headers, query and body, then to Send, which prepares, traces and
 * maps the outcome to an error. Send hands the prepared request to Attempts, whose retrier loop
 * stamps a new X-Request-ID on each try, and the final error comes from ErrorFor or, when no reply
 * arrived, from WrapConnectionError. UnexpectedResponse shortens a non-JSON success body into an
 * error, and GenerateRequestID makes the random IDs. Costly trace text is built only when the
 * logger is enabled.
 */
#include "plugin/resources/service_client.h"

#include <algorithm>
#include <chrono>

#include "plugin/settings/settings.h"
#include "retry/rules.h"
#include "sdk/configuration/timestamp.h"
#include "sdk/plugin/env.h"
#include "sdk/rest/curl_client.h"
#include "sdk/rest/http.h"
#include "sdk/rest/random.h"
#include "sdk/rest/url.h"
#include "sdk/rest/user_info.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"
#include "wire/errors.h"

namespace plugin::resources {
namespace {

constexpr const char* kPragma =
    "akamai-x-cache-on, akamai-x-cache-remote-on, akamai-x-check-cacheable, akamai-x-get-cache-key, "
    "akamai-x-get-extracted-values, akamai-x-get-nonces, akamai-x-get-ssl-client-session-id, "
    "akamai-x-get-true-cache-key, akamai-x-serial-no, akamai-x-get-request-id, akamai-x-feo-trace";

using sdk::terminal::HeaderColor;

// RFC 3339 with whole seconds and the local offset ("Z" for UTC).
std::string RFC3339(std::chrono::system_clock::time_point time) {
  // Sub-second parts are dropped, and a failed format yields an empty string rather than an error.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  return sdk::configuration::Timestamp::FromUnixLocal(seconds).FormatRFC3339().value_or("");
}

bool IsSuccess(const std::optional<sdk::rest::Response>& response) {
  return response && response->StatusCode >= 200 && response->StatusCode <= 299;
}

}  // namespace

// A null context is allowed and gives an endpoint with no credentials. Either way Global is set
// true, and the API version defaults to "v2".
NorvaneEndpoint GetNorvaneEndpoint(std::shared_ptr<sdk::plugin::PluginContext> pluginContext,
                                   const std::string& host) {
  NorvaneEndpoint endpoint;
  if (pluginContext) {
    sdk::plugin::PluginContext& c = *pluginContext;
    endpoint.Region = settings::GetRegion(c);
    endpoint.AccessToken = c.IAMToken();
    endpoint.BaseURLPath = GetNorvaneAPIBaseURLPath(c, host);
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
  // Moved only after the branch above has finished dereferencing it; the endpoint then keeps the
  // context alive.
  endpoint.PluginContext = std::move(pluginContext);
  endpoint.Global = true;
  return endpoint;
}

// The stored "api-drom-endpoint" config value wins; otherwise the host; otherwise production or
// test, depending on IsProd. For example, an empty host on a non-production login gives
// kTestBaseURL.
std::string GetNorvaneAPIBaseURLPath(sdk::plugin::PluginContext& pluginContext, const std::string& host) {
  std::string fallback = host;
  if (fallback.empty()) fallback = settings::IsProd(pluginContext) ? kProductionBaseURL : kTestBaseURL;
  return settings::GetConfigWithDefault("api-drom-endpoint", fallback, pluginContext.GetPluginConfig());
}

// Returns the text after the last space: "Bearer access" gives "access". Without a space, rfind
// returns npos, npos + 1 wraps to 0, and the whole token is returned.
std::string_view Endpoint::BareAccessToken() const {
  return std::string_view(AccessToken).substr(AccessToken.rfind(' ') + 1);
}

// The result is cached against the path and version it was built from and rebuilt when either
// field changes. The returned reference points into that cache, so a later rebuild changes what it
// refers to.
const std::string& Endpoint::GetBaseURL() const {
  if (baseURL_ && baseURL_->path == BaseURLPath && baseURL_->version == APIVersion) return baseURL_->url;
  // Seeded with the unchanged path, which is what comes back when the version is empty or the URL
  // does not parse.
  baseURL_ = BaseURL{BaseURLPath, APIVersion, BaseURLPath};
  if (auto url = sdk::rest::ParseURL(BaseURLPath); !APIVersion.empty() && url.ok()) {
    url.value().Path = sdk::rest::JoinPath({url->Path, "global", APIVersion});
    baseURL_->url = url->String();
  }
  return baseURL_->url;
}

// Made on first use and reused after that. Every wait gets the resource timeout from settings, and
// redirects are followed only to the same origin.
std::shared_ptr<sdk::rest::Client> Endpoint::Client() {
  if (!restClient) {
    auto seconds = std::chrono::seconds(settings::GetResourceTimeout());
    auto options = sdk::rest::TransportOptions::Uniform(seconds);
    options.SameOriginRedirects = true;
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

sdk::rest::Request NorvaneEndpoint::ServiceRequest(const std::string& method, const std::string& path,
                                                   const RequestBody& body,
                                                   const std::map<std::string, std::string>& extraHeaders) const {
  sdk::trace::Logger().Printf("Entering newRequest() Request URL is %s %s \n", method, path);
  sdk::rest::Request request = sdk::rest::NewRequest(GetBaseURL() + path);
  request.Method(method);
  bool regionGiven = false;
  // A region given among the extra headers stops the endpoint's own Region from being set below.
  for (const auto& [name, value] : extraHeaders) {
    request.Set(name, value);
    if (name == "X-Region") regionGiven = true;
  }
  // Credentials are set even when they are empty.
  request.Set("Authorization", AccessToken);
  request.Set("X-Auth-Refresh-Token", RefreshToken);
  request.Set("X-Auth-Resource-Account", AccountID);
  for (const std::string& location : Locations) request.Query("location", location);
  if (!Region.empty() && !regionGiven) request.Set("X-Region", Region);
  if (!Locale.empty()) request.Set("Accept-Language", Locale);
  request.Set("Accept", "application/json");
  request.Set("Content-Type", "application/json");
  // Any non-empty trace setting counts as tracing being on.
  if (!sdk::plugin::EnvTrace.Get().empty()) request.Set("Pragma", kPragma);
  if (body) request.Body(*body);
  return request;
}

// The token is refreshed before the request is built, so the request carries the current token.
// The local error target is copied out by ErrorFor before it goes out of scope.
sdk::rest::Reply NorvaneEndpoint::Call(const std::string& method, const std::string& path, const RequestBody& body,
                                       sdk::rest::JSONTarget* result) {
  auto& trace = sdk::trace::Logger();
  // The base URL may carry a user and password.
  const std::string traced = sdk::rest::HideUserInfo(GetBaseURL() + path, {BaseURLPath});
  trace.Printf("Entering makeRequest(): Request URL %s %s \n", method, traced);
  if (sdk::Error err = RefreshIAMTokenIfNeeded()) return sdk::rest::Reply{std::nullopt, err};
  sdk::rest::Request request = ServiceRequest(method, path, body, {});
  trace.Printf("Request URL %s %s", method, traced);
  wire::APIError errorTarget;
  return Send(request, result, &errorTarget);
}

sdk::rest::Reply NorvaneEndpoint::Send(const sdk::rest::Request& request, sdk::rest::JSONTarget* result,
                                       sdk::rest::JSONTarget* errorTarget) {
  auto& trace = sdk::trace::Logger();
  trace.Printf("Entering doRequest()\n");
  auto start = std::chrono::system_clock::now();
  auto startTick = std::chrono::steady_clock::now();

  // Prepared once; each attempt reuses the prepared request and changes only its X-Request-ID.
  auto built = Client()->Prepare(request);
  if (!built.ok()) {
    trace.Printf("An error occurred while building request:\n%s\n", built.error().Message());
    return sdk::rest::Reply{std::nullopt, built.error()};
  }
  auto dump = sdk::rest::DumpRequestOut(built.value());
  if (!dump.ok()) {
    trace.Printf("An error occurred while dumping request:\n%s\n", dump.error().Message());
    return sdk::rest::Reply{std::nullopt, dump.error()};
  }
  // Hiding the secrets costs more than the rest of the request's set-up; a
  // silent logger would drop the text anyway.
  if (trace.Enabled()) {
    trace.Printf("\n%s [%s]\n%s\n", HeaderColor("REQUEST:"), RFC3339(start),
                 sdk::trace::Sanitize(dump.value()));
  }

  sdk::rest::Reply reply = Attempts(built.value(), result, errorTarget);
  auto end = std::chrono::system_clock::now();
  auto endTick = std::chrono::steady_clock::now();

  // A text error body is traced with both tokens hidden, and the user sees only the status code.
  if (const auto* raw = reply.error.As<sdk::rest::ErrorResponse>();
      raw && reply.response && reply.response->Header.Get("Content-Type").find("text") != std::string::npos) {
    // The body may be as large as the cap: it is copied only to be traced.
    if (trace.Enabled()) {
      trace.Print("Raw error contents from server: ",
                  sdk::trace::Sanitize(reply.error.Message(), {BareAccessToken(), RefreshToken}));
    }
    reply.error = sdk::Errorf("Error response from server. Status code: %d", raw->StatusCode);
  }
  // Runs on every path, so an API error decoded into the target replaces the generic status
  // message.
  reply.error = ErrorFor(reply.response, reply.error, errorTarget);
  if (trace.Enabled()) {
    double elapsedMs = std::chrono::duration<double, std::milli>(endTick - startTick).count();
    trace.Printf("\n%s [%s] %s %.0fms\n\n", HeaderColor("RESPONSE:"), RFC3339(end), HeaderColor("Elapsed:"),
                 elapsedMs);
  }
  return reply;
}

sdk::rest::Reply NorvaneEndpoint::Attempts(sdk::rest::HTTPRequest& request, sdk::rest::JSONTarget* result,
                                           sdk::rest::JSONTarget* errorTarget) {
  retry::Retrier retrier = retry::NewRetrier(RetryConfig);
  std::shared_ptr<sdk::rest::Client> rest = Client();
  std::optional<sdk::rest::Response> last;
  std::string requestID;

  auto attempt = [&]() -> sdk::Error {
    requestID = GenerateRequestID();
    request.Header.Set("X-Request-ID", requestID);
    sdk::trace::Logger().Println("Running retry request.", "X-Request-ID:", requestID);
    sdk::rest::Reply reply = rest->Send(request, result, errorTarget);
    last = reply.response;
    // A change whose 2xx head arrived has been made and its body is not
    // used. A read is made for its body: one that broke off is a failed
    // read, tried again like one that got no reply.
    const bool read = retry::IsRead(request.Method);
    if (IsSuccess(last) && read && reply.error.As<sdk::rest::BodyReadError>()) {
      // With the response dropped, the retry rule and the connection-error wording treat the
      // broken-off body like a missing reply.
      last.reset();
      return reply.error;
    }
    // A read whose 2xx reply arrived whole but is not the JSON asked for.
    if (const auto* undecodable = reply.error.As<sdk::rest::UndecodableBodyError>(); IsSuccess(last) && read && undecodable) {
      return UnexpectedResponse(*undecodable);
    }
    if (IsSuccess(last)) return {};
    return reply.error;
  };
  // The retry decision looks at the method, the last response and the error.
  auto retried = [&](const sdk::Error& err) { return retry::ShouldRetry(request.Method, last, err); };

  // The loop runs under a background context, not the endpoint's Context.
  sdk::Error err = retrier.Do(*retry::Context::Background(), attempt, retried);
  // Reworded only when no attempt got a reply.
  if (err && !last) err = WrapConnectionError(requestID, err);
  return sdk::rest::Reply{last, err};
}

// For statuses of 300 or more, a decoded API error with a request ID wins; after that comes any
// error from the attempts, and then a plain message for a status of 300 or more.
sdk::Error NorvaneEndpoint::ErrorFor(const std::optional<sdk::rest::Response>& response, const sdk::Error& err,
                                     sdk::rest::JSONTarget* errorTarget) const {
  auto& trace = sdk::trace::Logger();
  trace.Printf("Entering handleError()\n");
  if (response && response->StatusCode >= 300) {
    const auto* apiError = dynamic_cast<const wire::APIError*>(errorTarget);
    if (apiError && !apiError->Response.ReqID.empty()) {
      return sdk::Error(std::make_shared<const wire::APIError>(*apiError));
    }
  }
  if (err) {
    if (trace.Enabled()) trace.Println("Err", err.Message());
    if (response) {
      trace.Printf("Request failed with error: %#v, %v", err, *response);
    } else {
      trace.Printf("Request failed with error: %#v, %v", err, nullptr);
    }
    return err;
  }
  if (!response || response->StatusCode < 300) return {};
  trace.Printf("Request responded with unexpected return code %d: %v", response->StatusCode, *response);
  return sdk::Errorf("Error response from server. Status code: %d", response->StatusCode);
}

sdk::Error WrapConnectionError(const std::string& requestID, const sdk::Error& err) {
  if (!err) return {};
  // Joined, not formatted: the cause may quote a reply body as large as the cap.
  std::string message = "Request failed to complete:\n";
  if (const auto* transport = err.As<sdk::rest::TransportError>(); transport && transport->ClientLayer()) {
    sdk::trace::Logger().Println("HTTP Error:", err);
    message += sdk::Sprintf("Unable to connect to %s", transport->URL());
  } else {
    message += err.Message();
  }
  if (!requestID.empty()) message += "\n\nIncident ID: " + requestID;
  return sdk::Error::New(std::move(message));
}

// Shows the body's first non-blank line, cut to 80 characters. For a body "\n  <html>\n<body>", it
// shows "<html>...". A body that is all whitespace shows "" with no ellipsis.
sdk::Error UnexpectedResponse(const sdk::rest::UndecodableBodyError& err) {
  constexpr std::size_t kShown = 80;
  std::string_view start = err.BodyStart();
  std::size_t from = std::min(start.find_first_not_of(" \t\r\n"), start.size());
  std::string_view line = start.substr(from);
  line = line.substr(0, line.find_first_of("\r\n"));
  // The ellipsis is added if the line was cut or if anything other than whitespace follows it.
  bool more = line.size() > kShown ||
              start.substr(from + line.size()).find_first_not_of(" \t\r\n") != std::string_view::npos;
  std::string shown(line.substr(0, kShown));
  if (more) shown += "...";
  return sdk::Errorf("Unexpected response from server. Status code: %d; body: %q", err.StatusCode(), shown);
}

// Sixteen random bytes are printed as hex in 8-4-4-4-12 groups, with dashes before bytes 4, 6, 8
// and 10. If the random source fails, the ID is empty.
std::string GenerateRequestID() {
  unsigned char bytes[16];
  if (sdk::Error err = sdk::rest::FillRandom(bytes, sizeof bytes)) {
    sdk::trace::Logger().Println("Error generating request ID:", err);
    return "";
  }
  // For example, byte 0xA7 becomes 0x47, so the third group starts with '4'.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  // For example, byte 0xF3 becomes 0xB3, so the fourth group starts with 8, 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
    id += kHex[bytes[i] >> 4];
    id += kHex[bytes[i] & 15];
  }
  return id;
}

}  // namespace plugin::resources
