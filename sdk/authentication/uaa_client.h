// The Cloud Foundry UAA server's token client.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/authentication/token_request.h"
#include "sdk/errors/error.h"
#include "sdk/rest/client.h"

namespace sdk::authentication::uaa {

struct Config {
  std::string UAAEndpoint;
  std::string ClientID;      // "cf"
  std::string ClientSecret;  // empty
};

Config DefaultConfig(const std::string& uaaEndpoint);

struct Token {
  std::string AccessToken;     // "access_token"
  std::string RefreshToken;    // "refresh_token"
  std::string TokenType;       // "token_type"
  std::int64_t ExpiresIn = 0;  // "expires_in"
  std::string Scope;           // "scope"
};

class Client {
 public:
  Client(Config config, rest::Client client) : config_(std::move(config)), client_(std::move(client)) {}

  Result<Token> GetToken(const TokenRequest& request) const;
  // A token for an IAM access token (grant type "iam_token").
  Result<Token> ConnectToIAM(const std::string& iamAccessToken) const;
  // Ends the UAA session bound to the token; the reply body is ignored.
  Error DisconnectIAM(const std::string& token) const;

 private:
  Config config_;
  rest::Client client_;
};

Client NewClient(Config config, rest::Client client);

Error FromJSON(const nlohmann::json& value, Token& out);

}  // namespace sdk::authentication::uaa
