// Fuzz target: the plug-in's reading of the standard claims of the stored
// IAM token (parseJWTToken) and the expiry check on them. Input: a first byte
// that chooses the form, then the text. Form 0: the text is the token as
// stored. Form 1: the text is the claims' JSON, wrapped here into a token
// with a valid header, so that the fuzzer reaches the claim decoding.
// Properties: a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "sdk/configuration/token_info.h"
#include "sdk/format/base64.h"

namespace {


// base64url without padding.
std::string Segment(std::string_view data) {
  std::string out = sdk::Base64Encode(data);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

void Read(const std::string& token) {
  sdk::Result<sdk::configuration::JWTClaims> claims = sdk::configuration::ParseJWTToken(token);
  if (!claims.ok()) {
    (void)claims.error().Message();
    return;
  }
  (void)sdk::configuration::TokenOutOfDate(*claims, 1700000000);
  (void)sdk::configuration::TokenOutOfDate(*claims, INT64_MIN);
  (void)sdk::configuration::TokenOutOfDate(*claims, INT64_MAX);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = nv::fuzz::Text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    Read(std::string(text));
    return 0;
  }
  const std::string token = Segment(R"({"alg":"RS256","typ":"JWT"})") + "." + Segment(text) + ".c2ln";
  Read(token);
  Read("Bearer " + token);
  return 0;
}
