// Errors of the token clients; their texts come from the SDK catalogue.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/errors/error.h"
#include "sdk/rest/client.h"
#include "sdk/rest/json_decode.h"

namespace sdk::authentication {

class InvalidTokenError final : public ErrorValue {
 public:
  explicit InvalidTokenError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override;
  std::string TypeName() const override { return "*authentication.InvalidTokenError"; }
  std::string Description;
};

// The refresh token has run out; the text is the description alone.
class RefreshTokenExpiryError final : public ErrorValue {
 public:
  explicit RefreshTokenExpiryError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override { return Description; }
  std::string TypeName() const override { return "*authentication.RefreshTokenExpiryError"; }
  std::string Description;
};

class InvalidGrantTypeError final : public ErrorValue {
 public:
  explicit InvalidGrantTypeError(std::string description) : Description(std::move(description)) {}
  std::string Message() const override;
  std::string TypeName() const override { return "*authentication.InvalidGrantTypeError"; }
  std::string Description;
};

class ServerError final : public ErrorValue {
 public:
  ServerError(std::int64_t statusCode, std::string errorCode, std::string description)
      : StatusCode(statusCode), ErrorCode(std::move(errorCode)), Description(std::move(description)) {}
  std::string Message() const override;
  std::string TypeName() const override { return "*authentication.ServerError"; }
  std::int64_t StatusCode;
  std::string ErrorCode;
  std::string Description;
};

class ExternalAuthenticationError final : public ErrorValue {
 public:
  ExternalAuthenticationError(std::string errorCode, std::string errorMessage)
      : ErrorCode(std::move(errorCode)), ErrorMessage(std::move(errorMessage)) {}
  std::string Message() const override;
  std::string TypeName() const override { return "*authentication.ExternalAuthenticationError"; }
  std::string ErrorCode;
  std::string ErrorMessage;
};

// No identity provider is known to refresh at: "IAM endpoint is not set".
class EndpointNotSetError final : public ErrorValue {
 public:
  std::string Message() const override { return "IAM endpoint is not set"; }
};

// A success reply whose JSON grants no access token: storing it would log
// the user out.
class NoTokenGrantedError final : public ErrorValue {
 public:
  std::string Message() const override { return "the token reply holds no access token"; }
};

// Whether a new login is what mends a failed refresh: the token server
// refused it in its own words (an error body naming an invalid token or
// grant, a failed external login, or any other code of its with a 4xx status
// that says the request was wrong; 408 and 429 say only "not now"), or no
// token server is known, which a login names, or its JSON reply grants no
// token. Anything else, a gateway's page
// or a reply that broke off included, is a failed request that logging in
// again would not mend.
bool NeedsNewLogin(const Error& err);

// The error a token server's non-2xx reply stands for: its body, decoded as
// every reply body is, goes to fromBody, which names the error, or none when
// the body names no error code. Any other error, or a body that does not
// decode, stays as it is.
template <class Body>
Error MapError(const Error& err, Error (*fromBody)(const Body& body, std::int64_t statusCode)) {
  const auto* response = err.As<rest::ErrorResponse>();
  if (response == nullptr) return err;
  Body body;
  if (rest::DecodeJSONText(response->Body, body)) return err;
  Error mapped = fromBody(body, response->StatusCode);
  return mapped ? mapped : err;
}

}  // namespace sdk::authentication
