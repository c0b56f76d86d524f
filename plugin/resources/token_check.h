// Reading the standard claims of the stored IAM token without verifying it.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/errors/error.h"

namespace plugin::resources {

// Zero or empty when absent or not of the expected kind.
struct JWTClaims {
  std::string Audience;        // "aud"
  std::int64_t ExpiresAt = 0;  // "exp"
  std::string Id;              // "jti"
  std::int64_t IssuedAt = 0;   // "iat"
  std::string Issuer;          // "iss"
  std::int64_t NotBefore = 0;  // "nbf"
  std::string Subject;         // "sub"
};

// Strips a leading "bearer " or "Bearer ". Fails with "cannot parse token"
// unless there are three dot-separated parts and with "token malformed"
// when the header is not a base64url JSON object; a faulty payload yields
// the claims that could be read.
sdk::Result<JWTClaims> ParseJWTToken(const std::string& token);

// Expired (exp set and past), issued in the future, or not yet valid (nbf).
bool TokenOutOfDate(const JWTClaims& claims, std::int64_t now);

}  // namespace plugin::resources
