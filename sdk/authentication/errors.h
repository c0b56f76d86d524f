// Errors of the token clients; their texts come from the SDK catalogue.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/errors/error.h"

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

}  // namespace sdk::authentication
