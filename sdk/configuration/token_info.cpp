/*
 * Reads the claims of a JWT without verifying it, into IAM, UAA and standard-claim records. Each
 * part of the token is base64url-decoded and then parsed as JSON by DecodePart. NewIAMTokenInfo
 * and NewUAATokenInfo look only at the text between the first and second dots, and any claim that
 * fails makes them return an empty record. ParseJWTToken needs exactly three parts and a header
 * that is a JSON object, and reads each standard claim on its own.
 */
#include "sdk/configuration/token_info.h"

#include <optional>

#include "sdk/format/base64.h"
#include "sdk/json/fields.h"
#include "sdk/json/parse.h"

namespace sdk::configuration {
namespace {

// One dot-separated part of a token as JSON: none unless it is base64url.
std::optional<nlohmann::json> DecodePart(std::string_view part) {
  std::optional<std::string> bytes = DecodeBase64URL(part);
  if (!bytes) return std::nullopt;
  Result<nlohmann::json> value = json::ParseJSON(*bytes);
  if (!value.ok()) return std::nullopt;
  return std::move(value.value());
}

// The payload (second dot-separated part) as a JSON value.
std::optional<nlohmann::json> DecodePayload(std::string_view token) {
  const auto first = token.find('.');
  // When there is no first dot, npos is carried over, so one check below covers both dots being
  // absent.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // Text before the first dot and after the second is never decoded, so a "Bearer " prefix, an
  // empty signature or extra parts make no difference here.
  return DecodePart(token.substr(first + 1, second - first - 1));
}

// Whole seconds since the epoch, as a local time.
void SetUnixSeconds(const std::optional<std::int64_t>& seconds, Timestamp& out) {
  if (seconds) out = Timestamp::FromUnixLocal(*seconds);
}

}  // namespace

IAMTokenInfo NewIAMTokenInfo(const std::string& token) {
  std::optional<nlohmann::json> payload = DecodePayload(token);
  if (!payload) return {};
  IAMTokenInfo info;
  std::optional<std::int64_t> expiry, issued;
  // The time claims are read into optionals first, so a failure at any point leaves Expiry and
  // IssueAt at their default values.
  json::JSONObject claims(*payload, "IAMTokenInfo", json::Match::kExact);
  claims.Field("iam_id", info.IAMID)
      .Field("id", info.ID)
      .Field("realmid", info.RealmID)
      .Field("identifier", info.Identifier)
      .Field("given_name", info.Firstname)
      .Field("family_name", info.Lastname)
      .Field("name", info.Fullname)
      .Field("email", info.UserEmail)
      .Field("sub", info.Subject)
      .Field("sub_type", info.SubjectType)
      .Field("iss", info.Issuer)
      .Field("grant_type", info.GrantType)
      .Field("scope", info.Scope)
      .Field("exp", expiry)
      .Field("iat", issued);
  Error failed = claims.Done();
  // The account object is read only when the top-level claims succeeded and it is present.
  if (const auto it = payload->find("account"); it != payload->end() && !failed) {
    failed = json::JSONObject(*it, "AccountsInfo", json::Match::kExact)
                 .Field("bss", info.Accounts.AccountID)
                 .Field("quorl", info.Accounts.QuorlAccountID)
                 .Field("valid", info.Accounts.Valid)
                 .Done();
  }
  // One failed claim throws away every value read so far.
  if (failed) return {};
  SetUnixSeconds(expiry, info.Expiry);
  SetUnixSeconds(issued, info.IssueAt);
  return info;
}

UAATokenInfo NewUAATokenInfo(const std::string& token) {
  std::optional<nlohmann::json> payload = DecodePayload(token);
  if (!payload) return {};
  UAATokenInfo info;
  std::optional<std::int64_t> expiry, issued;
  const Error failed = json::JSONObject(*payload, "UAATokenInfo", json::Match::kExact)
                           .Field("user_name", info.Username)
                           .Field("email", info.Email)
                           .Field("user_id", info.UserGUID)
                           .Field("exp", expiry)
                           .Field("iat", issued)
                           .Done();
  if (failed) return {};
  SetUnixSeconds(expiry, info.Expiry);
  SetUnixSeconds(issued, info.IssueAt);
  return info;
}

Result<JWTClaims> ParseJWTToken(const std::string& token) {
  std::string_view text = token;
  // Only these two spellings of the prefix, followed by one space, are stripped.
  if (text.rfind("bearer ", 0) == 0 || text.rfind("Bearer ", 0) == 0) text.remove_prefix(7);
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  // Exactly two dots are required, so four parts also fail.
  if (second == std::string_view::npos || text.find('.', second + 1) != std::string_view::npos) {
    return Error::New("cannot parse token");
  }
  const std::optional<nlohmann::json> header = DecodePart(text.substr(0, first));
  if (!header || !header->is_object()) return Error::New("token malformed");

  JWTClaims claims;
  // A payload that does not decode leaves every claim at its default; this is still a success.
  if (const std::optional<nlohmann::json> payload = DecodePart(text.substr(first + 1, second - first - 1))) {
    // Each claim on its own: one of the wrong kind leaves only itself empty.
    auto read = [&](const char* key, auto& field) { json::JSONObject(*payload, "StandardClaims").Field(key, field); };
    read("aud", claims.Audience);
    read("exp", claims.ExpiresAt);
    read("jti", claims.Id);
    read("iat", claims.IssuedAt);
    read("iss", claims.Issuer);
    read("nbf", claims.NotBefore);
    read("sub", claims.Subject);
  }
  return claims;
}

bool TokenOutOfDate(const JWTClaims& claims, std::int64_t now) {
  // Zero means the claim is not set. A token whose exp equals now has not yet expired.
  if (claims.ExpiresAt != 0 && claims.ExpiresAt < now) return true;
  if (claims.IssuedAt != 0 && claims.IssuedAt > now) return true;
  return claims.NotBefore != 0 && claims.NotBefore > now;
}

}  // namespace sdk::configuration
