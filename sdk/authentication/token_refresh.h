// Obtaining a new token pair from the identity provider or the UAA server.
// Storing the pair is the plug-in context's job.
#pragma once

#include <string>

#include "sdk/errors/error.h"

namespace sdk::authentication {

struct TokenPair {
  std::string TokenType;  // "Bearer"
  std::string AccessToken;
  std::string RefreshToken;
};

// POSTs grant_type=refresh_token to the identity provider at iamEndpoint.
Result<TokenPair> RefreshIAMTokenPair(const std::string& iamEndpoint, const std::string& refreshToken);
// The same against the UAA server at uaaEndpoint.
Result<TokenPair> RefreshUAATokenPair(const std::string& uaaEndpoint, const std::string& refreshToken);

}  // namespace sdk::authentication
