// The identity provider's token endpoint: a password grant for logging in and
// the refresh_token grant, both with Basic client authorisation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "tools/standin-cloud/token_signer.h"

namespace tools::standin {

struct IdentitySettings {
  // Both empty: any well-formed client pair is accepted.
  std::string clientId;
  std::string clientSecret;
  std::int64_t tokenLifetime = 3600;
  std::int64_t refreshLifetime = 30 * 24 * 3600;
  std::string issuer;  // the "iss" claim
};

struct TokenReply {
  int status = 200;
  nlohmann::ordered_json body;
};

// Claims that identify a user, derived from the login name so that the same
// name always maps to the same account.
struct Identity {
  std::string email;
  std::string iamId;
  std::string accountId;
};
Identity IdentityFor(const std::string& userName);

class IdentityProvider {
 public:
  IdentityProvider(IdentitySettings settings, const TokenSigner& signer, std::function<std::int64_t()> clock)
      : settings_(std::move(settings)), signer_(signer), clock_(std::move(clock)) {}

  // form: the decoded form fields (last value of each name); authorization:
  // the Authorization header as received.
  TokenReply Token(const std::map<std::string, std::string>& form, const std::string& authorization);

  // Service requests check the same tokens.
  const TokenSigner& signer() const { return signer_; }
  // The "jti" of the access token issued together with a refresh token that
  // is still remembered, so a test can tell whether two tokens are a pair.
  std::optional<std::string> AccessTokenIdIssuedWith(const std::string& refreshToken);
  std::int64_t Now() const { return clock_(); }

 private:
  struct Grant {
    std::string user;
    std::int64_t expires = 0;
    std::string accessTokenId;
  };
  TokenReply Issue(const std::string& user, const std::string& grantType, const std::string& clientId);
  bool ClientAccepted(const std::string& authorization, std::string* clientId) const;

  IdentitySettings settings_;
  const TokenSigner& signer_;
  std::function<std::int64_t()> clock_;
  std::mutex mutex_;
  std::map<std::string, Grant> refreshTokens_;
};

}  // namespace tools::standin
