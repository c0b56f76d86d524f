/*
 * Signs and checks compact JSON Web Tokens with HMAC-SHA256 under the key held by TokenSigner.
 * Sign serializes a fixed header and the caller's claims, base64url-encodes each, and appends the
 * MAC of "header.payload". Verify splits a token into its three parts, decodes and parses them,
 * checks the algorithm and the MAC, then judges "exp" against the clock the caller passes in.
 */
#include "tools/standin-cloud/token_signer.h"

#include "tools/common/base64.h"
#include "tools/standin-cloud/crypto.h"

namespace tools::standin {

std::string TokenSigner::Sign(const nlohmann::ordered_json& claims) const {
  nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}, {"kid", "standin"}};
  std::string signingInput =
      common::Base64UrlEncode(header.dump()) + "." + common::Base64UrlEncode(claims.dump());
  return signingInput + "." + common::Base64UrlEncode(HmacSha256(key_, signingInput));
}

// The result starts as kMalformed, so every early return before the algorithm check reports a
// malformed token. Exactly two dots are required: "a.b" fails at the second find, "a.b.c.d" at the
// third.
TokenSigner::Verified TokenSigner::Verify(std::string_view token, std::int64_t now) const {
  Verified result;
  std::size_t first = token.find('.');
  std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
    return result;

  auto header = common::Base64UrlDecode(token.substr(0, first));
  auto payload = common::Base64UrlDecode(token.substr(first + 1, second - first - 1));
  auto signature = common::Base64UrlDecode(token.substr(second + 1));
  if (!header || !payload || !signature) return result;
  nlohmann::json headerJson = nlohmann::json::parse(*header, nullptr, false);
  nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
  if (!headerJson.is_object() || !claims.is_object()) return result;

  // Only our own algorithm: a token that names another one is not ours.
  if (headerJson.value("alg", "") != "HS256") {
    result.failure = Failure::kBadSignature;
    return result;
  }
  // The MAC is recomputed over the raw encoded text up to the second dot, not over re-encoded
  // JSON, so the check uses exactly the bytes that Sign produced.
  std::string_view signingInput = token.substr(0, second);
  if (!ConstantTimeEquals(HmacSha256(key_, signingInput), *signature)) {
    result.failure = Failure::kBadSignature;
    return result;
  }
  // The claims are kept even when "exp" is missing or past, because the signature already holds.
  // An "exp" equal to now still passes: exp 1000 gives kNone at now 1000 and kExpired at 1001.
  result.claims = std::move(claims);
  const auto exp = result.claims.find("exp");
  if (exp == result.claims.end() || !exp->is_number_integer()) {
    result.failure = Failure::kMalformed;
  } else if (exp->get<std::int64_t>() < now) {
    result.failure = Failure::kExpired;
  } else {
    result.failure = Failure::kNone;
  }
  return result;
}

}  // namespace tools::standin
