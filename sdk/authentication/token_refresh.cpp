#include "sdk/authentication/token_refresh.h"

#include <cstdlib>

#include "sdk/authentication/iam_client.h"
#include "sdk/authentication/uaa_client.h"
#include "sdk/rest/curl_client.h"

namespace sdk::authentication {
namespace {

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// A client like the process-wide one that also bounds the wait for a reply.
rest::Client TokenRESTClient(std::chrono::milliseconds replyLimit) {
  std::shared_ptr<rest::CurlHTTPClient> shared = rest::DefaultHTTPClient();
  rest::TransportOptions options = shared->Options();
  options.ResponseHeaderTimeout = replyLimit;
  options.BodyStallTimeout = replyLimit;
  auto http = std::make_shared<rest::CurlHTTPClient>(options);
  http->SetTimeout(shared->Timeout());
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
  if (iamEndpoint.empty()) return Error::New("IAM endpoint is not set");
  iam::Config config = iam::DefaultConfig(iamEndpoint);
  config.ClientID = client.ClientID;
  config.ClientSecret = client.ClientSecret;
  auto token =
      iam::NewClient(config, TokenRESTClient(replyLimit)).GetToken(RefreshTokenRequest(refreshToken));
  if (!token.ok()) return token.error();
  return TokenPair{token->TokenType, token->AccessToken, token->RefreshToken};
}

Result<TokenPair> RefreshUAATokenPair(const std::string& uaaEndpoint, const std::string& refreshToken) {
  auto token = uaa::NewClient(uaa::DefaultConfig(uaaEndpoint), TokenRESTClient(kTokenReplyLimit))
                   .GetToken(RefreshTokenRequest(refreshToken));
  if (!token.ok()) return token.error();
  return TokenPair{token->TokenType, token->AccessToken, token->RefreshToken};
}

}  // namespace sdk::authentication
