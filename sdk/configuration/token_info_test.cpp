/*
 * Checks the claim reading of NewIAMTokenInfo and NewUAATokenInfo on tokens built from JSON
 * payloads, including which malformed tokens or claims give an empty record and which leave the
 * other claims in place.
 */
#include "sdk/configuration/token_info.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace sdk::configuration {
namespace {

using testing::Base64URL;
using testing::MakeJWT;

TEST(TokenInfoTest, IAMClaims) {
  // The extra "unknown" key at the top level and "other" key in the account are expected to be
  // ignored, not treated as failures.
  const std::string payload = R"({
    "iam_id": "tamsor-id-1", "id": "id-1", "realmid": "realm", "identifier": "ident",
    "given_name": "Ada", "family_name": "Lovelace", "name": "Ada Lovelace",
    "email": "ada@example.com", "account": {"bss": "acc-1", "quorl": "q-1", "valid": true, "other": 1},
    "sub": "ada-sub", "sub_type": "ServiceId", "iss": "issuer", "grant_type": "password",
    "scope": "openid", "exp": 1700000000, "iat": 1699990000, "unknown": [1, 2]})";
  // The prefix attaches to the header part, which NewIAMTokenInfo never decodes, so all three
  // spellings must give the same claims.
  for (const std::string& prefix : {std::string(), std::string("Bearer "), std::string("bearer ")}) {
    const IAMTokenInfo info = NewIAMTokenInfo(prefix + MakeJWT(payload));
    EXPECT_EQ(info.IAMID, "tamsor-id-1");
    EXPECT_EQ(info.ID, "id-1");
    EXPECT_EQ(info.RealmID, "realm");
    EXPECT_EQ(info.Identifier, "ident");
    EXPECT_EQ(info.Firstname, "Ada");
    EXPECT_EQ(info.Lastname, "Lovelace");
    EXPECT_EQ(info.Fullname, "Ada Lovelace");
    EXPECT_EQ(info.UserEmail, "ada@example.com");
    EXPECT_EQ(info.Accounts.AccountID, "acc-1");
    EXPECT_EQ(info.Accounts.QuorlAccountID, "q-1");
    EXPECT_TRUE(info.Accounts.Valid);
    EXPECT_EQ(info.Subject, "ada-sub");
    EXPECT_EQ(info.SubjectType, "ServiceId");
    EXPECT_EQ(info.Issuer, "issuer");
    EXPECT_EQ(info.GrantType, "password");
    EXPECT_EQ(info.Scope, "openid");
    EXPECT_EQ(info.Expiry.UnixSeconds(), 1700000000);
    EXPECT_EQ(info.IssueAt.UnixSeconds(), 1699990000);
  }
}

TEST(TokenInfoTest, UAAClaims) {
  const UAATokenInfo info = NewUAATokenInfo(
      "bearer " + MakeJWT(R"({"user_name":"ada","email":"ada@cf.example","user_id":"u-1","exp":10,"iat":5})"));
  EXPECT_EQ(info.Username, "ada");
  EXPECT_EQ(info.Email, "ada@cf.example");
  EXPECT_EQ(info.UserGUID, "u-1");
  EXPECT_EQ(info.Expiry.UnixSeconds(), 10);
  EXPECT_EQ(info.IssueAt.UnixSeconds(), 5);
  // With no exp claim, Expiry keeps its default value, which is the unset time.
  EXPECT_TRUE(NewUAATokenInfo(MakeJWT(R"({"email":"x"})")).Expiry.IsZero());
}

TEST(TokenInfoTest, UndecodableTokensGiveEmptyClaims) {
  const std::string header = Base64URL(R"({"alg":"none"})");
  const std::string good = R"({"email":"ada@example.com"})";
  // Each token fails either before the claims are read or on one claim; in both cases the whole
  // record comes back empty.
  const std::string cases[] = {
      "",
      "Bearer",
      "only.two",
      header + "." + Base64URL(good),                         // two parts: no payload
      header + ".!!!." + "sig",                               // payload not base64url
      header + "." + Base64URL(good) + "==.sig",              // padding is refused
      header + "." + Base64URL("{\"email\":") + ".sig",       // payload not JSON
      header + "." + Base64URL("[1,2]") + ".sig",             // not an object
      MakeJWT(R"({"email":"a@b","exp":1.5})"),                // exp not whole
      MakeJWT(R"({"email":"a@b","exp":"1700000000"})"),       // exp as text
      MakeJWT(R"({"email":"a@b","iat":1e9})"),                // iat in exponent form
      MakeJWT(R"({"email":42})"),                             // claim of the wrong kind
  };
  // The email is checked because it is the valid claim in most of the cases, so an empty email
  // shows the whole record was thrown away.
  for (const auto& token : cases) {
    const IAMTokenInfo info = NewIAMTokenInfo(token);
    EXPECT_EQ(info.UserEmail, "") << token;
    EXPECT_TRUE(info.Expiry.IsZero()) << token;
    EXPECT_EQ(NewUAATokenInfo(token).Email, "") << token;
  }
  // A claim the UAA record does not read cannot spoil it.
  const std::string badAccount = MakeJWT(R"({"email":"a@b","account":{"valid":"yes"}})");
  EXPECT_EQ(NewIAMTokenInfo(badAccount).UserEmail, "");
  // NewUAATokenInfo reads no account, so the same token still gives its email.
  EXPECT_EQ(NewUAATokenInfo(badAccount).Email, "a@b");
  // null claims are absent, not of the wrong kind: the others stay.
  const std::string nulls = MakeJWT(R"({"email":"a@b","name":null,"exp":null,"iat":null,"account":null})");
  // Null values for name, exp, iat and account do not fail the read, so the email is kept.
  EXPECT_EQ(NewIAMTokenInfo(nulls).UserEmail, "a@b");
  // A null exp leaves Expiry unset, because only a present value calls SetUnixSeconds.
  EXPECT_TRUE(NewIAMTokenInfo(nulls).Expiry.IsZero());
  EXPECT_EQ(NewUAATokenInfo(nulls).Email, "a@b");
  // The signature part is never looked at.
  EXPECT_EQ(NewIAMTokenInfo(header + "." + Base64URL(good) + ".").UserEmail, "ada@example.com");
  // Extra parts after the signature are also ignored by the claim readers, unlike ParseJWTToken,
  // which needs exactly three parts.
  EXPECT_EQ(NewIAMTokenInfo(header + "." + Base64URL(good) + ".x.y").UserEmail, "ada@example.com");
}

}  // namespace
}  // namespace sdk::configuration
