// Getting a token pair from the identity provider's token endpoint.
#pragma once

#include <string>

namespace tools::skyrun {

struct LoginRequest {
  std::string endpoint;  // base URL, e.g. http://127.0.0.1:8080
  std::string user;
  std::string password;
  std::string clientId;
  std::string clientSecret;
};

struct TokenPair {
  std::string error;  // set when the login failed
  std::string tokenType;
  std::string accessToken;
  std::string refreshToken;
};

// POSTs grant_type=password with Basic client authorisation to endpoint + "/identity/token".
TokenPair RequestTokens(const LoginRequest& request);

}  // namespace tools::skyrun
