#include "sdk/configuration/token_info.h"

#include <optional>

#include "sdk/configuration/field_reader.h"
#include "sdk/configuration/json_text.h"

namespace sdk::configuration {
namespace {

int Base64URLValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// The payload (second dot-separated part) as a JSON value.
std::optional<nlohmann::json> DecodePayload(const std::string& token) {
  const auto first = token.find('.');
  if (first == std::string::npos) return std::nullopt;
  const auto second = token.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  std::optional<std::string> payload = DecodeBase64URL(std::string_view(token).substr(first + 1, second - first - 1));
  if (!payload) return std::nullopt;
  return ParseJSON(*payload);
}

}  // namespace

std::optional<std::string> DecodeBase64URL(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '\r' || c == '\n') continue;
    const int v = Base64URLValue(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 1) return std::nullopt;
  if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
  if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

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
