// Sends Requests and decodes JSON replies: a 2xx body into the result
// target, any other body into the error target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/errors/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/http.h"
#include "sdk/rest/io.h"
#include "sdk/rest/json_decode.h"
#include "sdk/rest/request.h"

namespace sdk::rest {

// The layer's error for a reply that is not 2xx and did not decode.
class ErrorResponse final : public ErrorValue {
 public:
  ErrorResponse(std::int64_t statusCode, std::string body) : StatusCode(statusCode), Body(std::move(body)) {}

  // "Error response from server. Status code: %v; message: %v"
  std::string Message() const override;
  std::string TypeName() const override { return "*rest.ErrorResponse"; }
  std::string Detailed() const override;

  std::int64_t StatusCode;
  std::string Body;  // the whole reply body, possibly empty: the error's message
};

// A 2xx body that broke off, or ran past the cap, before its JSON value was
// read. Unlike a body that arrived whole and did not decode, it tells
// nothing of what the server meant to send.
class BodyReadError final : public ErrorValue {
 public:
  explicit BodyReadError(Error cause, bool tooLarge = false)
      : cause_(std::move(cause)), tooLarge_(tooLarge) {}

  // "Error reading response: %v"
  std::string Message() const override;
  // The body is, or was announced to be, larger than the cap: the same
  // request would meet the same answer again.
  bool TooLarge() const { return tooLarge_; }

 private:
  Error cause_;
  bool tooLarge_;
};

// A 2xx body that arrived and is not the JSON the result target takes. Its
// text is the decoder's; the status and the start of the body say what came
// instead.
class UndecodableBodyError final : public ErrorValue {
 public:
  UndecodableBodyError(Error cause, int statusCode, std::string bodyStart)
      : cause_(std::move(cause)), statusCode_(statusCode), bodyStart_(std::move(bodyStart)) {}

  std::string Message() const override { return cause_.Message(); }
  std::string TypeName() const override { return cause_.TypeName(); }
  std::string Detailed() const override { return cause_.value() ? cause_.value()->Detailed() : "<nil>"; }

  int StatusCode() const { return statusCode_; }
  // At most the first kBodyStartBytes bytes of the body as received.
  const std::string& BodyStart() const { return bodyStart_; }

 private:
  Error cause_;
  int statusCode_;
  std::string bodyStart_;
};

inline constexpr std::size_t kBodyStartBytes = 256;

// Reply bodies held in memory are capped so a hostile server cannot exhaust it.
inline constexpr std::size_t kMaxBodyBytes = 64 << 20;

class Client {
 public:
  // Nothing: the process-wide default client.
  std::shared_ptr<RoundTripper> HTTPClient;
  // Added to every request that does not carry the name.
  sdk::rest::Header DefaultHeader;
  std::size_t MaxBodyBytes = kMaxBodyBytes;

  // The reply's response (when one arrived) and the error. Both targets may
  // be null.
  Reply Do(const Request& request, JSONTarget* result, JSONTarget* errorTarget) const;

  // Do in two steps, for a caller that sends one request more than once:
  // the request built, with the default headers, Accept and Content-Type;
  // then one exchange of it.
  Result<HTTPRequest> Prepare(const Request& request) const;
  Reply Send(const HTTPRequest& request, JSONTarget* result, JSONTarget* errorTarget) const;
};

// A Client over the default HTTP client with no default headers.
Client NewClient();

}  // namespace sdk::rest
