/*
 * Talks to the identity provider. GetToken posts a form built from a TokenRequest and decodes the
 * reply into a Token; GetEndpoint reads the published configuration. A failed token reply is first
 * tested as a failure on the way, such as a proxy's 407 or a 5xx without the provider's own error
 * code, and becomes a transport error. Otherwise its body is decoded as an ErrorBody and its code
 * mapped to a typed error. The FromJSON overloads name the JSON fields each struct reads.
 */
#include "sdk/authentication/iam_client.h"

#include "sdk/authentication/errors.h"
#include "sdk/rest/json_decode.h"
#include "sdk/rest/user_info.h"

namespace sdk::authentication::iam {
namespace {

// What the identity provider's error codes stand for.
Error FromErrorBody(const ErrorBody& body, std::int64_t statusCode) {
  // With no code this returns nothing, so MapError keeps the original ErrorResponse.
  if (body.ErrorCode.empty()) return {};
  if (body.ErrorCode == "VEXANIM0400E") {
    return Error::Make<ExternalAuthenticationError>(body.RequirementCode, body.RequirementError);
  }
  if (body.ErrorCode == "VEXANIM0407E") return Error::Make<InvalidTokenError>(body.Description());
  if (body.ErrorCode == "VEXANIM0408E") return Error::Make<RefreshTokenExpiryError>(body.Description());
  return Error::Make<ServerError>(statusCode, body.ErrorCode, body.Description());
}

// A proxy's refusal (407), or a gateway's answer for an identity provider
// it could not reach (a 5xx without the provider's own error), tells nothing
// of the login: the refresh failed on the way, as a refused tunnel does. A
// proxy may hang up before its page is read whole.
Error FailureOnTheWay(const rest::Reply& reply) {
  // Judging the status needs both a failed reply and a response.
  if (!reply.error || !reply.response) return {};
  const rest::Response& response = *reply.response;
  // Only 407 and 5xx qualify; any other 4xx is left to the body mapping.
  if (response.StatusCode != 407 && response.StatusCode < 500) return {};
  if (const auto* answer = reply.error.As<rest::ErrorResponse>()) {
    ErrorBody body;
    // DecodeJSONText returns no error on success. A 5xx body that decodes with a non-empty code is
    // the provider's own answer and is left to MapError; e.g. a 503 with {"error":"busy"} decodes
    // but has no errorCode, so it goes on. A 407 goes on whatever its body.
    if (response.StatusCode != 407 && !rest::DecodeJSONText(answer->Body, body) && !body.ErrorCode.empty()) return {};
  } else if (reply.error.As<rest::BodyReadError>() == nullptr) {
    return {};
  }
  const std::string cause =
      response.StatusCode == 407 ? "proxy refused the connection: " : "no answer from the identity provider: ";
  // The URL goes through HideUserInfo before it enters the error text.
  return Error::Make<rest::TransportError>(response.Method, rest::HideUserInfo(response.URL, {response.URL}),
                                           cause + response.Status, false);
}

}  // namespace

Config DefaultConfig(const std::string& iamEndpoint) {
  return Config{iamEndpoint, iamEndpoint + "/identity/token", kDefaultClientID, kDefaultClientSecret, "cf",
                ""};
}

Client NewClient(Config config, rest::Client client) { return Client(std::move(config), std::move(client)); }

Result<Token> Client::GetToken(const TokenRequest& request) const {
  rest::Values form;
  request.SetValue(form);
  // The UAA client values are added only when "uaa" is among the response types; the break stops
  // at the first match.
  for (const std::string& type : request.ResponseTypes()) {
    if (type == "uaa") {
      form["uaa_client_id"] = {config_.UAAClientID};
      form["uaa_client_secret"] = {config_.UAAClientSecret};
      break;
    }
  }
  // With no response type asked for, cloud_iam is sent.
  if (request.ResponseTypes().empty()) form["response_type"] = {"cloud_iam"};

  std::string url =
      config_.TokenEndpoint.empty() ? config_.IAMEndpoint + "/identity/token" : config_.TokenEndpoint;
  Token token;
  rest::Into target(token);
  rest::Reply reply = client_.Do(TokenPost(url, config_.ClientID, config_.ClientSecret, form), &target, nullptr);
  // Checked before MapError, so a gateway's 5xx page becomes a transport error rather than a
  // ServerError.
  if (Error failed = FailureOnTheWay(reply)) return failed;
  if (reply.error) return MapError(reply.error, FromErrorBody);
  return token;
}

Result<Endpoint> Client::GetEndpoint() const {
  Endpoint endpoint;
  rest::Into target(endpoint);
  rest::Reply reply = client_.Do(
      rest::GetRequest(config_.IAMEndpoint + "/identity/.well-known/openid-configuration"), &target, nullptr);
  // No on-the-way check here: every failure goes straight to the body mapping.
  if (reply.error) return MapError(reply.error, FromErrorBody);
  return endpoint;
}

Error FromJSON(const nlohmann::json& value, Token& out) {
  return json::JSONObject(value, "Token")
      .Field("access_token", out.AccessToken)
      .Field("refresh_token", out.RefreshToken)
      .Field("token_type", out.TokenType)
      .Field("scope", out.Scope)
      .Field("expiration", out.Expiry)
      .Field("uaa_token", out.UAAToken)
      .Field("uaa_refresh_token", out.UAARefreshToken)
      .Done();
}

Error FromJSON(const nlohmann::json& value, Endpoint& out) {
  return json::JSONObject(value, "Endpoint")
      .Field("authorization_endpoint", out.AuthorizationEndpoint)
      .Field("token_endpoint", out.TokenEndpoint)
      .Field("passcode_endpoint", out.PasscodeEndpoint)
      .Done();
}

namespace {

struct Requirements {
  std::string Code;
  std::string Error_;
};

Error FromJSON(const nlohmann::json& value, Requirements& out) {
  return json::JSONObject(value, "Requirements").Field("code", out.Code).Field("error", out.Error_).Done();
}

}  // namespace

Error FromJSON(const nlohmann::json& value, ErrorBody& out) {
  Requirements requirements;
  Error err = json::JSONObject(value, "ErrorBody")
                  .Field("errorCode", out.ErrorCode)
                  .Field("errorMessage", out.ErrorMessage)
                  .Field("errorDetails", out.ErrorDetails)
                  .Field("requirements", requirements)
                  .Done();
  // Copied even when err is set.
  out.RequirementCode = requirements.Code;
  out.RequirementError = requirements.Error_;
  return err;
}

}  // namespace sdk::authentication::iam
