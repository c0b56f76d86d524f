// One HTTP exchange as the sender sees it: the request on the wire, the head
// of the response, and the callbacks that receive its body.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/io.h"

namespace sdk::rest {

struct HTTPRequest {
  std::string Method;
  std::string URL;
  sdk::rest::Header Header;
  // At most one of the two bodies is set.
  std::optional<std::string> Body;
  std::shared_ptr<Reader> BodyStream;  // read while sending, length unknown
};

struct Response {
  int StatusCode = 0;
  std::string Status;  // "404 Not Found"
  std::string Proto;   // "HTTP/1.1"
  sdk::rest::Header Header;
  std::string Method;  // of the request answered, after redirects
  std::string URL;

  FormattedRecord ToRecord() const;
};

// The response, when a head arrived, and the transport's error.
struct Reply {
  std::optional<Response> response;
  Error error;
};

// Receives the final response (never the head of a followed redirect).
class ResponseHandler {
 public:
  virtual ~ResponseHandler() = default;
  // The head, before any of the body.
  virtual void OnResponse(const Response& response) = 0;
  // A piece of the body; false stops reading at once.
  virtual bool OnBody(std::string_view chunk) = 0;
  // The body broke off after the head arrived.
  virtual void OnBodyError(Error error) = 0;
  // True once nothing more of the body is wanted; the rest is not waited for.
  virtual bool Satisfied() const = 0;
};

class RoundTripper {
 public:
  virtual ~RoundTripper() = default;
  // Sends the request. The reply holds the response once its head arrived;
  // a failure after that goes to the handler, not into the reply.
  virtual Reply Send(const HTTPRequest& request, ResponseHandler& handler) = 0;
};

// A failure to get a response: its text names the method ("Post"), the URL
// and the cause. ClientLayer marks failures of the client's own limits
// (TLS handshake, response headers, overall time) and broken connections;
// Persistent, failures the same request would meet again (a refused
// redirect, a reply header past the limit), not worth another attempt.
class TransportError final : public ErrorValue {
 public:
  TransportError(std::string method, std::string url, std::string cause, bool clientLayer,
                 bool persistent = false)
      : method_(std::move(method)),
        url_(std::move(url)),
        cause_(std::move(cause)),
        clientLayer_(clientLayer),
        persistent_(persistent) {}

  std::string Message() const override;
  std::string TypeName() const override { return "*url.Error"; }
  std::string Detailed() const override;

  const std::string& URL() const { return url_; }
  const std::string& Cause() const { return cause_; }
  bool ClientLayer() const { return clientLayer_; }
  bool Persistent() const { return persistent_; }

 private:
  std::string method_, url_, cause_;
  bool clientLayer_;
  bool persistent_;
};

// The request line, Host and every header line as written on the wire,
// without the body.
Result<std::string> DumpRequestOut(const HTTPRequest& request);

// A header value with CR, LF or NUL, or a name that is not a token, would
// split or corrupt the request.
Error CheckHeaderFields(const Header& header);

}  // namespace sdk::rest
