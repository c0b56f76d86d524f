/*
 * Gets a token pair by a password grant. The endpoint is split into origin and path, and a form is
 * POSTed with Basic client authorisation to the path plus "/identity/token". Every failure ends as
 * text in TokenPair::error: a URL that does not match, a transport error, a non-200 reply, or a
 * reply without both tokens as strings. On success the error stays empty and the token fields are
 * filled.
 */
#include "tools/skyrun/login.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <regex>

namespace tools::skyrun {
namespace {

// Gives a readable phrase for the transport errors a login most often meets; any other code falls
// back to httplib's own name for it.
std::string TransportFailure(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "the connection failed";
    case httplib::Error::ConnectionTimeout:
      return "the connection timed out";
    case httplib::Error::Read:
      return "the reply could not be read";
    case httplib::Error::Write:
      return "the request could not be sent";
    case httplib::Error::SSLConnection:
      return "the TLS connection failed";
    case httplib::Error::SSLServerVerification:
      return "the server's certificate was not accepted";
    default:
      return "the request failed (" + httplib::to_string(error) + ")";
  }
}

}  // namespace

TokenPair RequestTokens(const LoginRequest& request) {
  TokenPair pair;
  // httplib takes the origin and the path apart.
  static const std::regex url(R"(^(https?://[^/?#]+)(/[^?#]*)?$)");
  std::smatch parts;
  if (!std::regex_match(request.endpoint, parts, url)) {
    pair.error = "'" + request.endpoint + "' is not an http or https URL";
    return pair;
  }
  std::string path = parts[2].str();
  while (!path.empty() && path.back() == '/') path.pop_back();
  path += "/identity/token";

  httplib::Client client(parts[1].str());
  // Timeouts are in seconds: 10 to connect and 30 to read the reply.
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  httplib::Headers headers{httplib::make_basic_authentication_header(request.clientId, request.clientSecret),
                           {"Accept", "application/json"}};
  httplib::Params form{{"grant_type", "password"},
                       {"username", request.user},
                       {"password", request.password},
                       {"response_type", "cloud_iam"}};
  auto res = client.Post(path.c_str(), headers, form);
  if (!res) {
    pair.error = "Unable to reach " + request.endpoint + ": " + TransportFailure(res.error());
    return pair;
  }
  // Parsing without exceptions means a non-JSON body becomes a discarded value, which fails every
  // is_object check below.
  nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
  if (res->status != 200) {
    // A JSON error reply gives errorDetails, or errorMessage when that is empty, followed by the
    // code in brackets; any other non-200 reply gives just the status.
    if (body.is_object() && body.contains("errorCode")) {
      std::string message = body.value("errorDetails", "");
      if (message.empty()) message = body.value("errorMessage", "");
      pair.error = message + " (" + body.value("errorCode", "") + ")";
    } else {
      pair.error = "The identity provider answered with status " + std::to_string(res->status);
    }
    return pair;
  }
  // Even a 200 is refused unless both tokens are present and are strings.
  if (!body.is_object() || !body.contains("access_token") || !body["access_token"].is_string() ||
      !body.contains("refresh_token") || !body["refresh_token"].is_string()) {
    pair.error = "The identity provider's reply holds no token pair";
    return pair;
  }
  pair.accessToken = body["access_token"].get<std::string>();
  pair.refreshToken = body["refresh_token"].get<std::string>();
  // When the reply names no type, "Bearer" is assumed.
  pair.tokenType = body.value("token_type", "Bearer");
  return pair;
}

}  // namespace tools::skyrun
