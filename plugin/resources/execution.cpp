// Sending a service request: the trace record, the attempts and the mapping
// of the outcome to the error the user reads.
#include <chrono>
#include <ctime>

#include "plugin/resources/endpoint.h"
#include "plugin/resources/retry_rules.h"
#include "plugin/resources/unexpected_response.h"
#include "sdk/rest/http.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"
#include "wire/errors.h"

namespace plugin::resources {
namespace {

using sdk::terminal::HeaderColor;

// RFC 3339 with whole seconds and the local offset ("Z" for UTC).
std::string RFC3339(std::chrono::system_clock::time_point time) {
  // Worked example: a local offset of -12600 seconds gives 210 minutes, printed as "-03:30"; an
  // offset of zero prints "Z" instead.
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff;
  if (offset == 0) return std::string(text) + "Z";
  char zone[8];
  long minutes = (offset < 0 ? -offset : offset) / 60;
  // The "% 100" keeps the hours to two digits, so "+HH:MM" and its terminator fit in the
  // eight-byte buffer.
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
  return std::string(text) + zone;
}

// An absent response counts as a failure; only statuses 200 to 299 succeed.
bool IsSuccess(const std::optional<sdk::rest::Response>& response) {
  return response && response->StatusCode >= 200 && response->StatusCode <= 299;
}

// A request without a method is sent as a GET.
bool IsGet(const sdk::rest::Request& request) { return request.method().empty() || request.method() == "GET"; }

}  // namespace

// Builds the request, traces a sanitized dump, runs the attempts, then turns the outcome into the
// error the user sees. A build or dump failure returns at once with no response.
sdk::rest::Reply NorvaneEndpoint::DoRequest(sdk::rest::Request& request, sdk::rest::JSONTarget* result,
                                            sdk::rest::JSONTarget* errorTarget) {
  auto& trace = sdk::trace::Logger();
  trace.Printf("Entering doRequest()\n");
  auto start = std::chrono::system_clock::now();
  // Elapsed time comes from the steady clock, so changes to the wall clock do not skew it; the
  // wall clock only stamps the trace lines.
  auto startTick = std::chrono::steady_clock::now();

  auto built = request.Build();
  if (!built.ok()) {
    trace.Printf("An error occurred while building request:\n%s\n", built.error().Message());
    return sdk::rest::Reply{std::nullopt, built.error()};
  }
  // Falls back to a background context so the Done check after the attempts always has a context
  // to ask.
  if (!Context) Context = protect::Context::Background();
  auto dump = sdk::rest::DumpRequestOut(built.value());
  if (!dump.ok()) {
    trace.Printf("An error occurred while dumping request:\n%s\n", dump.error().Message());
    return sdk::rest::Reply{std::nullopt, dump.error()};
  }
  // Hiding the secrets costs more than the rest of the request's set-up; a
  // silent logger would drop the text anyway.
  if (dynamic_cast<const sdk::trace::NullLogger*>(&trace) == nullptr) {
    trace.Printf("\n%s [%s]\n%s\n", HeaderColor("REQUEST:"), RFC3339(start),
                 sdk::trace::Sanitize(dump.value()));
  }

  sdk::rest::Reply reply = RequestWithRetries(request, result, errorTarget);
  auto end = std::chrono::system_clock::now();
  auto endTick = std::chrono::steady_clock::now();

  // A text error body, such as an HTML page, goes to the trace only; the user gets a message with
  // just the status code.
  if (const auto* raw = reply.error.As<sdk::rest::ErrorResponse>();
      raw && reply.response && reply.response->Header.Get("Content-Type").find("text") != std::string::npos) {
    trace.Print("Raw error contents from server: ", sdk::trace::Sanitize(reply.error.Message()));
    reply.error = sdk::Errorf("Error response from server. Status code: %d", raw->StatusCode);
  }
  // Once the context is done, the reply is returned as it is, without error mapping or the timing
  // line.
  if (Context->Done()) return reply;

  reply.error = HandleError(reply.response, reply.error, result, errorTarget);
  double elapsedMs = std::chrono::duration<double, std::milli>(endTick - startTick).count();
  trace.Printf("\n%s [%s] %s %.0fms\n\n", HeaderColor("RESPONSE:"), RFC3339(end), HeaderColor("Elapsed:"),
               elapsedMs);
  return reply;
}

sdk::rest::Reply NorvaneEndpoint::RequestWithRetries(sdk::rest::Request& request,
                                                     sdk::rest::JSONTarget* result,
                                                     sdk::rest::JSONTarget* errorTarget) {
  // A fresh retrier is made for each request from the endpoint's RetryConfig.
  protect::Retrier retrier = protect::NewRetrier(RetryConfig);
  std::shared_ptr<sdk::rest::Client> rest = Client();
  std::optional<sdk::rest::Response> last;
  std::string requestID;

  auto attempt = [&]() -> sdk::Error {
    // Every attempt gets a new ID, so the Incident ID shown after a failure is that of the last
    // attempt.
    requestID = GenerateRequestID();
    request.Set("X-Request-ID", requestID);
    sdk::trace::Logger().Println("Running retry request.", "X-Request-ID:", requestID);
    sdk::rest::Reply reply = rest->Do(request, result, errorTarget);
    last = reply.response;
    // A change whose 2xx head arrived has been made and its body is not
    // used. A read is made for its body: one that broke off is a failed
    // read, tried again like one that got no reply, and one that arrived but
    // is not JSON is an unexpected response.
    if (IsSuccess(last) && IsGet(request)) {
      if (reply.error.As<sdk::rest::BodyReadError>()) {
        // Dropping the response makes the retry rule and the connection-error wording below treat
        // the broken-off body like a missing reply.
        last.reset();
        return reply.error;
      }
      if (const auto* undecodable = reply.error.As<sdk::rest::UndecodableBodyError>()) {
        return UnexpectedResponse(*undecodable);
      }
    }
    if (IsSuccess(last)) return {};
    return reply.error;
  };
  auto retry = [&](const sdk::Error& err) { return ShouldRetry(request, last, err); };

  sdk::Error err = retrier.Do(*protect::Context::Background(), attempt, retry);
  // Only when no reply arrived at all is the error reworded as a connection failure with the
  // incident ID.
  if (err && !last) err = WrapConnectionError(requestID, err);
  return sdk::rest::Reply{last, err};
}

// Order of choice: for statuses of 300 or more, a decoded API error carrying a request ID wins;
// then any error from the attempts; then a plain message for a status of 300 or more; otherwise no
// error.
sdk::Error NorvaneEndpoint::HandleError(const std::optional<sdk::rest::Response>& response,
                                        const sdk::Error& err, sdk::rest::JSONTarget*,
                                        sdk::rest::JSONTarget* errorTarget) const {
  auto& trace = sdk::trace::Logger();
  trace.Printf("Entering handleError()\n");
  if (response && response->StatusCode >= 300) {
    const auto* apiError = dynamic_cast<const wire::APIError*>(errorTarget);
    if (apiError && !apiError->Response.ReqID.empty()) {
      // The API error is copied into the returned error, because the target belongs to the caller
      // and may be a local.
      return sdk::Error(std::make_shared<const wire::APIError>(*apiError));
    }
  }
  if (err) {
    trace.Println("Err", err.Message());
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

// A client-layer transport failure becomes "Unable to connect to <URL>"; any other error keeps its
// message. The incident line is left out when the ID is empty.
sdk::Error WrapConnectionError(const std::string& requestID, const sdk::Error& err) {
  if (!err) return {};
  std::string cause = err.Message();
  if (const auto* transport = err.As<sdk::rest::TransportError>(); transport && transport->ClientLayer()) {
    sdk::trace::Logger().Println("HTTP Error:", err);
    cause = sdk::Sprintf("Unable to connect to %s", transport->URL());
  }
  std::string message = sdk::Sprintf("Request failed to complete:\n%s", cause);
  if (!requestID.empty()) message += sdk::Sprintf("\n\nIncident ID: %s", requestID);
  return sdk::Error::New(message);
}

}  // namespace plugin::resources
