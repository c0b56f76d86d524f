/*
 * Tests TokenSigner in three ways: a round trip at and just past the expiry second, the algorithm
 * named in a produced header, and a table of forged or malformed tokens, each paired with the
 * Failure that Verify must report at time 500.
 */
#include "tools/standin-cloud/token_signer.h"

#include <gtest/gtest.h>

#include "tools/common/base64.h"

namespace tools::standin {
namespace {

using Failure = TokenSigner::Failure;

// "sub" and "iat" stay fixed, and only "exp" varies, to place the token on either side of the test
// clock.
nlohmann::ordered_json Claims(std::int64_t exp) {
  return {{"sub", "demo@example.com"}, {"iat", 100}, {"exp", exp}};
}

TEST(TokenSigner, AcceptsItsOwnTokenUpToTheExpirySecond) {
  TokenSigner signer("key-1");
  std::string token = signer.Sign(Claims(1000));
  auto verified = signer.Verify(token, 1000);
  EXPECT_EQ(verified.failure, Failure::kNone);
  EXPECT_EQ(verified.claims["sub"], "demo@example.com");
  EXPECT_EQ(signer.Verify(token, 1001).failure, Failure::kExpired);
}

TEST(TokenSigner, HeaderNamesHs256) {
  std::string token = TokenSigner("k").Sign(Claims(1));
  auto header = common::Base64UrlDecode(token.substr(0, token.find('.')));
  ASSERT_TRUE(header);
  EXPECT_EQ(nlohmann::json::parse(*header)["alg"], "HS256");
}

// The token carries exp 1000 and is checked at 500, so it is unexpired, and each case's failure
// comes only from its own tampering.
TEST(TokenSigner, RejectsForgedAndMalformedTokens) {
  TokenSigner signer("key-1");
  std::string token = signer.Sign(Claims(1000));
  std::size_t dot1 = token.find('.'), dot2 = token.rfind('.');
  std::string header = token.substr(0, dot1);
  std::string signature = token.substr(dot2 + 1);

  // The original header and signature around this different payload keep a valid three-part shape,
  // but the MAC no longer matches. noExp is correctly signed yet has no "exp", so it passes the
  // signature check and then reports kMalformed.
  std::string otherPayload = common::Base64UrlEncode(nlohmann::json(Claims(999999)).dump());
  std::string noneHeader = common::Base64UrlEncode(R"({"alg":"none","typ":"JWT"})");
  std::string noExp = TokenSigner("key-1").Sign({{"sub", "x"}});
  // "alg none" carries an empty signature and is rejected at the algorithm check, before any MAC,
  // still as kBadSignature. "empty" has no dots and fails at the split.
  struct Case {
    std::string name, token;
    Failure failure;
  } cases[] = {
      {"other key", TokenSigner("key-2").Sign(Claims(1000)), Failure::kBadSignature},
      {"changed payload", header + "." + otherPayload + "." + signature, Failure::kBadSignature},
      {"alg none", noneHeader + "." + otherPayload + ".", Failure::kBadSignature},
      {"two parts", token.substr(0, dot2), Failure::kMalformed},
      {"four parts", token + ".x", Failure::kMalformed},
      {"not base64", "a*b.c.d", Failure::kMalformed},
      {"not JSON", common::Base64UrlEncode("x") + "." + common::Base64UrlEncode("y") + ".",
       Failure::kMalformed},
      {"no exp", noExp, Failure::kMalformed},
      {"empty", "", Failure::kMalformed},
  };
  for (const Case& c : cases) EXPECT_EQ(signer.Verify(c.token, 500).failure, c.failure) << c.name;
}

}  // namespace
}  // namespace tools::standin
