// The identity provider's token client.
#pragma once

#include <string>

#include "sdk/authentication/token_request.h"
#include "sdk/errors/error.h"
#include "sdk/rest/client.h"
#include "sdk/json/unix_time.h"

namespace sdk::authentication::iam {

// The host tool's client registration; both are settings
// ("iam-client-id", "iam-client-secret") with these defaults.
inline constexpr const char* kDefaultClientID = "sr";
inline constexpr const char* kDefaultClientSecret = "sr";

struct Config {
  std::string IAMEndpoint;
  std::string TokenEndpoint;  // empty: IAMEndpoint + "/identity/token"
  std::string ClientID;
  std::string ClientSecret;
  std::string UAAClientID;  // forwarded when a UAA token is asked for too
  std::string UAAClientSecret;
};

// TokenEndpoint from the endpoint, the built-in client values.
Config DefaultConfig(const std::string& iamEndpoint);

struct Token {
  std::string AccessToken;      // "access_token"
  std::string RefreshToken;     // "refresh_token"
  std::string TokenType;        // "token_type"
  std::string Scope;            // "scope"
  json::UnixTime Expiry;        // "expiration"
  std::string UAAToken;         // "uaa_token"
  std::string UAARefreshToken;  // "uaa_refresh_token"
};

// The provider's published endpoints.
struct Endpoint {
  std::string AuthorizationEndpoint;  // "authorization_endpoint"
  std::string TokenEndpoint;          // "token_endpoint"
  std::string PasscodeEndpoint;       // "passcode_endpoint"
};

// The provider's error body.
struct ErrorBody {
  std::string ErrorCode;         // "errorCode"
  std::string ErrorMessage;      // "errorMessage"
  std::string ErrorDetails;      // "errorDetails"
  std::string RequirementCode;   // "requirements"."code"
  std::string RequirementError;  // "requirements"."error"

  // errorDetails when set, else errorMessage.
  std::string Description() const { return ErrorDetails.empty() ? ErrorMessage : ErrorDetails; }
};

class Client {
 public:
  Client(Config config, rest::Client client) : config_(std::move(config)), client_(std::move(client)) {}

  Result<Token> GetToken(const TokenRequest& request) const;
  Result<Endpoint> GetEndpoint() const;
  const Config& config() const { return config_; }

 private:
  Config config_;
  rest::Client client_;
};

Client NewClient(Config config, rest::Client client);

Error FromJSON(const nlohmann::json& value, Token& out);
Error FromJSON(const nlohmann::json& value, Endpoint& out);
Error FromJSON(const nlohmann::json& value, ErrorBody& out);

}  // namespace sdk::authentication::iam
