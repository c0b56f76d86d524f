// Claims of a stored access token, read without any verification: the one
// reader of a token's parts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/configuration/timestamp.h"
#include "sdk/errors/error.h"

namespace sdk::configuration {

struct AccountsInfo {
  std::string AccountID;       // "bss"
  std::string QuorlAccountID;  // "quorl"
  bool Valid = false;          // "valid"
};

struct IAMTokenInfo {
  std::string IAMID;
  std::string ID;
  std::string RealmID;
  std::string Identifier;
  std::string Firstname;
  std::string Lastname;
  std::string Fullname;
  std::string UserEmail;
  AccountsInfo Accounts;
  std::string Subject;
  std::string SubjectType;
  std::string Issuer;
  std::string GrantType;
  std::string Scope;
  Timestamp Expiry;  // local time
  Timestamp IssueAt;
};

struct UAATokenInfo {
  std::string Username;
  std::string Email;
  std::string UserGUID;
  Timestamp Expiry;
  Timestamp IssueAt;
};

// A token that cannot be decoded gives a record with every claim empty. A
// token-type word in front of the JWT does not matter.
IAMTokenInfo NewIAMTokenInfo(const std::string& token);
UAATokenInfo NewUAATokenInfo(const std::string& token);

// The standard claims; zero or empty when absent or not of the expected kind.
struct JWTClaims {
  std::string Audience;        // "aud"
  std::int64_t ExpiresAt = 0;  // "exp"
  std::string Id;              // "jti"
  std::int64_t IssuedAt = 0;   // "iat"
  std::string Issuer;          // "iss"
  std::int64_t NotBefore = 0;  // "nbf"
  std::string Subject;         // "sub"
};

// Strips a leading "bearer " or "Bearer ". Fails with "cannot parse token"
// unless there are three dot-separated parts and with "token malformed"
// when the header is not a base64url JSON object; a faulty payload yields
// the claims that could be read.
Result<JWTClaims> ParseJWTToken(const std::string& token);

// Expired (exp set and past), issued in the future, or not yet valid (nbf).
bool TokenOutOfDate(const JWTClaims& claims, std::int64_t now);

}  // namespace sdk::configuration
