#include "sdk/configuration/token_info.h"

#include <optional>

#include "sdk/configuration/field_reader.h"
#include "sdk/configuration/json_text.h"
#include "sdk/format/base64.h"

namespace sdk::configuration {
namespace {

// The payload (second dot-separated part) as a JSON value.
std::optional<nlohmann::json> DecodePayload(const std::string& token) {
  const auto first = token.find('.');
  if (first == std::string::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  std::optional<std::string> payload = sdk::DecodeBase64URL(std::string_view(token).substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  return ParseJSON(*payload);
}

}  // namespace

IAMTokenInfo NewIAMTokenInfo(const std::string& token) {
  std::optional<nlohmann::json> payload = DecodePayload(token);
  if (!payload) return {};
  IAMTokenInfo info;
  FieldReader r(*payload);
  r.String("iam_id", info.IAMID)
      .String("id", info.ID)
      .String("realmid", info.RealmID)
      .String("identifier", info.Identifier)
      .String("given_name", info.Firstname)
      .String("family_name", info.Lastname)
      .String("name", info.Fullname)
      .String("email", info.UserEmail)
      .Object("account",
              [&](FieldReader& a) {
                a.String("bss", info.Accounts.AccountID)
                    .String("quorl", info.Accounts.QuorlAccountID)
                    .Bool("valid", info.Accounts.Valid);
              })
      .String("sub", info.Subject)
      .String("sub_type", info.SubjectType)
      .String("iss", info.Issuer)
      .String("grant_type", info.GrantType)
      .String("scope", info.Scope)
      .UnixSeconds("exp", info.Expiry)
      .UnixSeconds("iat", info.IssueAt);
  return r.ok() ? info : IAMTokenInfo{};
}

UAATokenInfo NewUAATokenInfo(const std::string& token) {
  std::optional<nlohmann::json> payload = DecodePayload(token);
  if (!payload) return {};
  UAATokenInfo info;
  FieldReader r(*payload);
  r.String("user_name", info.Username)
      .String("email", info.Email)
      .String("user_id", info.UserGUID)
      .UnixSeconds("exp", info.Expiry)
      .UnixSeconds("iat", info.IssueAt);
  return r.ok() ? info : UAATokenInfo{};
}

}  // namespace sdk::configuration
