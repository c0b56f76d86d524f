/*
 * Exchanges a refresh token for a new token pair at either the IAM identity provider or the UAA
 * server. Each call builds a fresh REST client from the process-wide HTTP client's options, adding
 * reply limits and same-origin redirects, and hands it to an iam or uaa client. That client posts
 * a refresh_token grant, and the reply's type, access token and refresh token are copied into a
 * TokenPair. Transport and provider errors come back as the client returned them, and a reply
 * without an access token becomes NoTokenGrantedError.
 */
#include "sdk/authentication/token_refresh.h"

#include <cstdlib>

#include "sdk/authentication/errors.h"
#include "sdk/authentication/iam_client.h"
#include "sdk/authentication/uaa_client.h"
#include "sdk/rest/curl_client.h"

namespace sdk::authentication {
namespace {

// A variable that is set but empty yields the empty string, not the fallback. Only an unset one
// falls back.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// A client like the process-wide one that also bounds the wait for a reply,
// and keeps the refresh token and the client's secret to the provider's
// origin.
rest::Client TokenRESTClient(std::chrono::milliseconds replyLimit) {
  // The options are taken into a local copy, so the shared client keeps its own settings and the
  // other transport settings carry over.
  std::shared_ptr<rest::CurlHTTPClient> shared = rest::DefaultHTTPClient();
  rest::TransportOptions options = shared->Options();
  options.ResponseHeaderTimeout = replyLimit;
  options.BodyStallTimeout = replyLimit;
  options.SameOriginRedirects = true;
  auto http = std::make_shared<rest::CurlHTTPClient>(options);
  // The whole exchange is bounded too, so a reply trickled in a byte at a
  // time ends as well.
  std::chrono::milliseconds overall = shared->Timeout();
  // A process-wide limit above zero is kept. Otherwise, with the default 30 s reply limit, the
  // exchange gets 3 × 30 s = 90 s. With a reply limit of zero or less, the process-wide value is
  // used as it is.
  if (overall.count() <= 0 && replyLimit.count() > 0) overall = kTokenExchangeLimitFactor * replyLimit;
  http->SetTimeout(overall);
  rest::Client client = rest::NewClient();
  client.HTTPClient = std::move(http);
  return client;
}

}  // namespace

ClientRegistration DefaultClientRegistration() {
  return {EnvOr("TARN_IAM_CLIENT_ID", iam::kDefaultClientID),
          EnvOr("TARN_IAM_CLIENT_SECRET", iam::kDefaultClientSecret)};
}

Result<TokenPair> RefreshIAMTokenPair(const std::string& iamEndpoint, const std::string& refreshToken) {
  return RefreshIAMTokenPair(iamEndpoint, refreshToken, DefaultClientRegistration());
}

Result<TokenPair> RefreshIAMTokenPair(const std::string& iamEndpoint, const std::string& refreshToken,
                                      const ClientRegistration& client,
                                      std::chrono::milliseconds replyLimit) {
  // The check comes before any client is built, so no request goes out.
  if (iamEndpoint.empty()) return Error::Make<EndpointNotSetError>();
  iam::Config config = iam::DefaultConfig(iamEndpoint);
  config.ClientID = client.ClientID;
  config.ClientSecret = client.ClientSecret;
  auto token =
      iam::NewClient(config, TokenRESTClient(replyLimit)).GetToken(RefreshTokenRequest(refreshToken));
  if (!token.ok()) return token.error();
  // A success reply can still lack an access token, and such a pair would be of no use to store.
  if (token->AccessToken.empty()) return Error::Make<NoTokenGrantedError>();
  return TokenPair{token->TokenType, token->AccessToken, token->RefreshToken};
}

Result<TokenPair> RefreshUAATokenPair(const std::string& uaaEndpoint, const std::string& refreshToken) {
  auto token = uaa::NewClient(uaa::DefaultConfig(uaaEndpoint), TokenRESTClient(kTokenReplyLimit))
                   .GetToken(RefreshTokenRequest(refreshToken));
  if (!token.ok()) return token.error();
  if (token->AccessToken.empty()) return Error::Make<NoTokenGrantedError>();
  return TokenPair{token->TokenType, token->AccessToken, token->RefreshToken};
}

}  // namespace sdk::authentication
