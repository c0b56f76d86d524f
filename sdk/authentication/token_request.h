// What a token client asks for: a grant type, parameters and response types.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sdk/rest/request.h"
#include "sdk/rest/url.h"

namespace sdk::authentication {

class TokenRequest;
using TokenOption = std::function<void(TokenRequest&)>;

class TokenRequest {
 public:
  explicit TokenRequest(std::string grantType) : grantType_(std::move(grantType)) {}

  const std::string& GrantType() const { return grantType_; }
  const std::vector<std::string>& ResponseTypes() const { return responseTypes_; }
  void SetResponseType(std::vector<std::string> types) { responseTypes_ = std::move(types); }
  // Replaces the parameter's values by this one.
  void SetTokenParam(const std::string& name, std::string value) { params_[name] = {std::move(value)}; }
  TokenRequest& WithOption(const TokenOption& option) {
    if (option) option(*this);
    return *this;
  }
  // grant_type, response_type (types joined by ","), then every parameter
  // with its last value.
  void SetValue(rest::Values& form) const;

 private:
  std::string grantType_;
  std::map<std::string, std::vector<std::string>> params_;
  std::vector<std::string> responseTypes_;
};

TokenRequest NewTokenRequest(std::string grantType);
// grant_type=refresh_token with the token, then each option in order.
TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options = {});

// The token endpoint's POST: the client's Basic credentials and the form.
rest::Request TokenPost(const std::string& url, const std::string& clientID, const std::string& clientSecret,
                        const rest::Values& form);

}  // namespace sdk::authentication
