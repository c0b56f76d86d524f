/*
 * Turns a TokenRequest into the form fields and the POST that a token endpoint receives. SetValue
 * flattens the request into a form, and TokenPost adds Basic client credentials to that form.
 */
#include "sdk/authentication/token_request.h"

#include "sdk/format/base64.h"

namespace sdk::authentication {

void TokenRequest::SetValue(rest::Values& form) const {
  form["grant_type"] = {grantType_};
  std::string types;
  for (const std::string& type : responseTypes_) {
    if (!types.empty()) types += ',';
    types += type;
  }
  // The field is written even with no response types, as one empty value. For example,
  // {"token","id_token"} gives "token,id_token".
  form["response_type"] = {types};
  for (const auto& [name, values] : params_) {
    // Parameters come after the two fixed fields, so a parameter with one of their names replaces
    // them. A parameter with no values is skipped.
    if (!values.empty()) form[name] = {values.back()};
  }
}

TokenRequest NewTokenRequest(std::string grantType) { return TokenRequest(std::move(grantType)); }

TokenRequest RefreshTokenRequest(std::string refreshToken, const std::vector<TokenOption>& options) {
  TokenRequest request("refresh_token");
  request.SetTokenParam("refresh_token", std::move(refreshToken));
  for (const TokenOption& option : options) request.WithOption(option);
  return request;
}

rest::Request TokenPost(const std::string& url, const std::string& clientID, const std::string& clientSecret,
                        const rest::Values& form) {
  rest::Request post = rest::PostRequest(url);
  post.Set("Authorization", "Basic " + Base64Encode(clientID + ":" + clientSecret));
  for (const auto& [name, values] : form) {
    for (const std::string& value : values) post.Field(name, value);
  }
  return post;
}

}  // namespace sdk::authentication
