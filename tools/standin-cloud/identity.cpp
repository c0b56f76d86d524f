/*
 * Answers token-endpoint form posts with OAuth-style JSON replies and signed access tokens. Token
 * checks the Basic client credentials first, then the grant_type and response_type fields, then
 * runs either the password grant or the refresh_token grant. Both success paths end in Issue,
 * which builds the claims, has the signer sign them and records a new refresh grant.
 * refreshTokens_ is guarded by mutex_ and shared by Token, Issue and AccessTokenIdIssuedWith. Each
 * failure reply is built by IamError.
 */
#include "tools/standin-cloud/identity.h"

#include <cctype>
#include <sstream>

#include "tools/common/base64.h"
#include "tools/standin-cloud/crypto.h"

namespace tools::standin {
namespace {

// The body holds errorCode, errorMessage, an optional errorDetails and a context block, and the
// request ID is made fresh for each reply, so two identical failures never share one.
TokenReply IamError(int status, const std::string& code, const std::string& message,
                    const std::string& details = "") {
  nlohmann::ordered_json body = {{"errorCode", code}, {"errorMessage", message}};
  if (!details.empty()) body["errorDetails"] = details;
  body["context"] = {{"requestId", NewUUID()}, {"requestType", "incoming.Identity_Token"}};
  return TokenReply{status, std::move(body)};
}

std::string Field(const std::map<std::string, std::string>& form, const std::string& name) {
  auto it = form.find(name);
  return it == form.end() ? std::string() : it->second;
}

// Splits on commas with no trimming, so "cloud_iam,openid" matches but "openid, cloud_iam" does
// not, because its second part is " cloud_iam".
bool ListsCloudIam(const std::string& responseTypes) {
  std::stringstream in(responseTypes);
  std::string part;
  while (std::getline(in, part, ',')) {
    if (part == "cloud_iam") return true;
  }
  return false;
}

std::string Capitalised(std::string word) {
  if (!word.empty()) word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}

}  // namespace

Identity IdentityFor(const std::string& userName) {
  // Both IDs are prefixes of SHA-256 hex digests of the name under different labels, so they
  // differ from each other yet repeat for the same name: the iamId is "NVID-" plus 12 hex digits,
  // and the accountId is 32 hex digits.
  std::string digest = Sha256Hex("user:" + userName);
  return Identity{userName, "NVID-" + digest.substr(0, 12), Sha256Hex("account:" + userName).substr(0, 32)};
}

bool IdentityProvider::ClientAccepted(const std::string& authorization, std::string* clientId) const {
  static constexpr std::string_view kPrefix = "Basic ";
  // The scheme word must appear exactly as "Basic " at the start; any other casing is refused.
  if (authorization.rfind(kPrefix, 0) != 0) return false;
  auto decoded = common::Base64Decode(std::string_view(authorization).substr(kPrefix.size()));
  if (!decoded) return false;
  std::size_t colon = decoded->find(':');
  // A colon in first place (an empty client ID) or no colon at all is refused, while an empty
  // secret after the colon still passes this check.
  if (colon == std::string::npos || colon == 0) return false;
  *clientId = decoded->substr(0, colon);
  // clientId is already filled in at this point, so the caller gets the name even when the secret
  // check below fails.
  if (settings_.clientId.empty() && settings_.clientSecret.empty()) return true;
  return ConstantTimeEquals(*clientId, settings_.clientId) &&
         ConstantTimeEquals(decoded->substr(colon + 1), settings_.clientSecret);
}

TokenReply IdentityProvider::Token(const std::map<std::string, std::string>& form,
                                   const std::string& authorization) {
  std::string clientId;
  // Client authentication comes before any form field, so a bad client gets 401 even when the form
  // is also wrong.
  if (!ClientAccepted(authorization, &clientId)) {
    return IamError(401, "VEXANIM0301E", "Client authentication failed.",
                    "The request needs Basic authorization with a registered client ID and secret.");
  }
  const std::string grantType = Field(form, "grant_type");
  if (grantType.empty()) return IamError(400, "VEXANIM0109E", "Provided parameter 'grant_type' is missing.");
  const std::string responseType = Field(form, "response_type");
  if (responseType.empty())
    return IamError(400, "VEXANIM0109E", "Provided parameter 'response_type' is missing.");
  if (!ListsCloudIam(responseType)) {
    return IamError(400, "VEXANIM0104E", "Provided response_type '" + responseType + "' is not supported.");
  }

  if (grantType == "password") {
    const std::string user = Field(form, "username");
    if (user.empty()) return IamError(400, "VEXANIM0109E", "Provided parameter 'username' is missing.");
    // The stand-in has no user directory: any non-empty password logs in.
    if (Field(form, "password").empty()) {
      return IamError(400, "VEXANIM0602E", "The provided user name or password is incorrect.");
    }
    return Issue(user, grantType, clientId);
  }
  if (grantType == "refresh_token") {
    const std::string refreshToken = Field(form, "refresh_token");
    if (refreshToken.empty())
      return IamError(400, "VEXANIM0109E", "Provided parameter 'refresh_token' is missing.");
    std::string user;
    {
      // The lock is confined to this block because Issue takes mutex_ again, and a std::mutex
      // cannot be locked twice by the same thread.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = refreshTokens_.find(refreshToken);
      if (it == refreshTokens_.end())
        return IamError(400, "VEXANIM0407E", "Provided refresh token is invalid.");
      // A grant is still accepted in the very second it expires; it fails only once the clock has
      // passed expires.
      if (it->second.expires < clock_()) {
        return IamError(400, "VEXANIM0408E", "Provided refresh token is expired.",
                        "The refresh token has expired. Log in again with 'skyrun login'.");
      }
      user = it->second.user;
    }
    return Issue(user, grantType, clientId);
  }
  return IamError(400, "VEXANIM0103E", "Provided grant_type '" + grantType + "' is not supported.");
}

// Expiry is not checked here, so an expired grant that has not been pruned yet still returns its
// jti.
std::optional<std::string> IdentityProvider::AccessTokenIdIssuedWith(const std::string& refreshToken) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = refreshTokens_.find(refreshToken);
  if (it == refreshTokens_.end()) return std::nullopt;
  return it->second.accessTokenId;
}

TokenReply IdentityProvider::Issue(const std::string& user, const std::string& grantType,
                                   const std::string& clientId) {
  const std::int64_t now = clock_();
  const std::int64_t exp = now + settings_.tokenLifetime;
  const Identity identity = IdentityFor(user);
  // With no '@', find gives npos and substr keeps the whole name, so "ops" yields given_name "Ops"
  // and name "Ops User".
  std::string localPart = user.substr(0, user.find('@'));

  // The same tokenId becomes the access token's jti and the grant's accessTokenId, which is how
  // AccessTokenIdIssuedWith pairs the two tokens.
  const std::string tokenId = NewUUID();
  nlohmann::ordered_json claims = {
      {"iam_id", identity.iamId},
      {"id", identity.iamId},
      {"realmid", "NVID"},
      {"jti", tokenId},
      {"identifier", identity.iamId.substr(5)},
      {"given_name", Capitalised(localPart)},
      {"family_name", "User"},
      {"name", Capitalised(localPart) + " User"},
      {"email", user},
      {"sub", user},
      {"sub_type", "UserID"},
      {"account", {{"valid", true}, {"bss", identity.accountId}}},
      {"iat", now},
      {"exp", exp},
      {"iss", settings_.issuer},
      {"grant_type", grantType},
      {"scope", "openid"},
      {"client_id", clientId},
  };
  std::string refreshToken = common::Base64UrlEncode(RandomBytes(32));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Forget grants long past their end; a recently expired one still gets
    // the "expired" answer rather than "invalid".
    for (auto it = refreshTokens_.begin(); it != refreshTokens_.end();) {
      // Pruning runs only when tokens are issued. With a 30-day refresh lifetime, a grant issued
      // on day 0 expires on day 30 and is erased only by an Issue call after day 60.
      it = it->second.expires + settings_.refreshLifetime < now ? refreshTokens_.erase(it) : std::next(it);
    }
    refreshTokens_[refreshToken] = Grant{user, now + settings_.refreshLifetime, tokenId};
  }
  // expires_in is the lifetime in seconds, while expiration is the absolute time taken from the
  // same clock reading as iat.
  nlohmann::ordered_json body = {
      {"access_token", signer_.Sign(claims)},
      {"refresh_token", refreshToken},
      {"token_type", "Bearer"},
      {"expires_in", settings_.tokenLifetime},
      {"expiration", exp},
      {"scope", "openid"},
  };
  return TokenReply{200, std::move(body)};
}

}  // namespace tools::standin
