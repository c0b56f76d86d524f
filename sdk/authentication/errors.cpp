/*
 * Builds the texts of the token errors from catalogue templates whose {{.Name}} slots are filled
 * from the given pairs. Also decides which failed refreshes call for a new login.
 */
#include "sdk/authentication/errors.h"

#include "sdk/i18n/runtime_texts.h"

namespace sdk::authentication {

using sdk::i18n::T;

std::string InvalidTokenError::Message() const { return T("Invalid token: ") + Description; }

std::string InvalidGrantTypeError::Message() const { return T("Invalid grant type: ") + Description; }

std::string ServerError::Message() const {
  return T(
      "Remote server error. Status code: {{.StatusCode}}, error code: {{.ErrorCode}}, message: {{.Message}}",
      {{"StatusCode", std::to_string(StatusCode)}, {"ErrorCode", ErrorCode}, {"Message", Description}});
}

std::string ExternalAuthenticationError::Message() const {
  return T("External authentication failed. Error code: {{.ErrorCode}}, message: {{.Message}}",
           {{"ErrorCode", ErrorCode}, {"Message", ErrorMessage}});
}

bool NeedsNewLogin(const Error& err) {
  if (err.As<EndpointNotSetError>() || err.As<NoTokenGrantedError>() || err.As<InvalidTokenError>() ||
      err.As<RefreshTokenExpiryError>() || err.As<InvalidGrantTypeError>() ||
      err.As<ExternalAuthenticationError>()) {
    return true;
  }
  const auto* server = err.As<ServerError>();
  // Besides the listed types, only a ServerError in 400 to 499 counts: 401 does, while 408, 429
  // and any 5xx do not.
  return server != nullptr && server->StatusCode >= 400 && server->StatusCode <= 499 &&
         server->StatusCode != 408 && server->StatusCode != 429;
}

}  // namespace sdk::authentication
