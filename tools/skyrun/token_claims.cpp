/*
 * Extracts the claims object from a JSON Web Token's payload without checking its signature, and
 * turns every malformed token into an empty object rather than an error.
 */
#include "tools/skyrun/token_claims.h"

#include "tools/common/base64.h"

namespace tools::skyrun {

nlohmann::json TokenClaims(const std::string& token) {
  std::string jwt = token;
  if (std::size_t space = jwt.find(' '); space != std::string::npos) jwt = jwt.substr(space + 1);
  std::size_t first = jwt.find('.');
  std::size_t second = first == std::string::npos ? first : jwt.find('.', first + 1);
  if (second == std::string::npos) return nlohmann::json::object();
  // For "Bearer a.b.c" the type word is dropped, first is 1 and second is 3, so the decoded
  // payload is "b"; with exceptions off, a parse failure is not an object and gives the empty
  // object.
  auto payload = common::Base64UrlDecode(std::string_view(jwt).substr(first + 1, second - first - 1));
  if (!payload) return nlohmann::json::object();
  nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
  return claims.is_object() ? claims : nlohmann::json::object();
}

}  // namespace tools::skyrun
