/*
 * Talks to a UAA server's /oauth/token endpoint. GetToken posts the form with the configured Basic
 * credentials and decodes the JSON reply into a Token through FromJSON. ConnectToIAM is GetToken
 * with an iam_token grant, and DisconnectIAM posts to the disconnect path without reading a body.
 * Failures go through MapError with FromErrorBody, which reads the error and error_description
 * members.
 */
#include "sdk/authentication/uaa_client.h"

#include "sdk/authentication/errors.h"
#include "sdk/rest/json_decode.h"

namespace sdk::authentication::uaa {
namespace {

struct ErrorBody {
  std::string Code;
  std::string Description;
};

Error FromJSON(const nlohmann::json& value, ErrorBody& out) {
  return json::JSONObject(value, "ErrorBody")
      .Field("error", out.Code)
      .Field("error_description", out.Description)
      .Done();
}

// What the server's error codes stand for.
Error FromErrorBody(const ErrorBody& body, std::int64_t statusCode) {
  // A body that names no code gives an empty Error, so no typed error is chosen here.
  if (body.Code.empty()) return {};
  if (body.Code == "invalid-token") return Error::Make<InvalidTokenError>(body.Description);
  if (body.Code == "invalid_grant") return Error::Make<InvalidGrantTypeError>(body.Description);
  return Error::Make<ServerError>(statusCode, body.Code, body.Description);
}

}  // namespace

Config DefaultConfig(const std::string& uaaEndpoint) { return Config{uaaEndpoint, "cf", ""}; }

Client NewClient(Config config, rest::Client client) { return Client(std::move(config), std::move(client)); }

Result<Token> Client::GetToken(const TokenRequest& request) const {
  rest::Values form;
  request.SetValue(form);
  // SetValue always writes response_type, empty when the request has no types, so this replaces
  // that empty value. ConnectToIAM's request therefore sends response_type=uaa.
  if (request.ResponseTypes().empty()) form["response_type"] = {"uaa"};
  // scope is always sent empty, replacing any scope parameter of the request.
  form["scope"] = {""};

  Token token;
  rest::Into target(token);
  rest::Reply reply = client_.Do(
      TokenPost(config_.UAAEndpoint + "/oauth/token", config_.ClientID, config_.ClientSecret, form), &target,
      nullptr);
  if (reply.error) return MapError(reply.error, FromErrorBody);
  return token;
}

Result<Token> Client::ConnectToIAM(const std::string& iamAccessToken) const {
  TokenRequest request = NewTokenRequest("iam_token");
  request.SetTokenParam("iam_token", iamAccessToken);
  return GetToken(request);
}

Error Client::DisconnectIAM(const std::string& token) const {
  rest::Request post = rest::PostRequest(config_.UAAEndpoint + "/oauth/token/disconnect");
  // The value is sent as given, so the caller supplies the scheme, as in "bearer x".
  post.Set("Authorization", token);
  return MapError(client_.Do(post, nullptr, nullptr).error, FromErrorBody);
}

Error FromJSON(const nlohmann::json& value, Token& out) {
  return json::JSONObject(value, "Token")
      .Field("access_token", out.AccessToken)
      .Field("refresh_token", out.RefreshToken)
      .Field("token_type", out.TokenType)
      .Field("expires_in", out.ExpiresIn)
      .Field("scope", out.Scope)
      .Done();
}

}  // namespace sdk::authentication::uaa
