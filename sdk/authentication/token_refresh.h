// Obtaining a new token pair from the identity provider or the UAA server.
// Storing the pair is the plug-in context's job.
#pragma once

#include <chrono>
#include <string>

#include "sdk/errors/error.h"

namespace sdk::authentication {

struct TokenPair {
  std::string TokenType;  // "Bearer"
  std::string AccessToken;
  std::string RefreshToken;
};

// The host tool's registration at the identity provider.
struct ClientRegistration {
  std::string ClientID;
  std::string ClientSecret;
};

// TARN_IAM_CLIENT_ID and TARN_IAM_CLIENT_SECRET when set, else the built-in
// defaults. A caller with the plug-in store at hand reads the settings
// "iam-client-id" and "iam-client-secret" itself and passes them.
ClientRegistration DefaultClientRegistration();

// How long a token request waits for the head of the reply once it is sent,
// and then for each further piece of it. The process-wide client has no such
// limit, and a server that accepts and never answers must not hold the
// command for ever.
inline constexpr std::chrono::milliseconds kTokenReplyLimit = std::chrono::seconds(30);
// Without an overall limit of the process-wide client, the whole exchange
// lasts at most this many times the reply limit.
inline constexpr int kTokenExchangeLimitFactor = 3;

// POSTs grant_type=refresh_token to the identity provider at iamEndpoint
// with the limits of the process-wide HTTP client (its overall limit once
// the update check has set one) and the reply limit. An empty endpoint fails
// with "IAM endpoint is not set"; the provider's errors come back mapped; a
// success reply without an access token is an error too.
Result<TokenPair> RefreshIAMTokenPair(const std::string& iamEndpoint, const std::string& refreshToken);
Result<TokenPair> RefreshIAMTokenPair(const std::string& iamEndpoint, const std::string& refreshToken,
                                      const ClientRegistration& client,
                                      std::chrono::milliseconds replyLimit = kTokenReplyLimit);
// The same against the UAA server at uaaEndpoint.
Result<TokenPair> RefreshUAATokenPair(const std::string& uaaEndpoint, const std::string& refreshToken);

}  // namespace sdk::authentication
