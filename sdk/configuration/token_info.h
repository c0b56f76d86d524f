// Claims of a stored access token, read without any verification.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/configuration/timestamp.h"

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

}  // namespace sdk::configuration
