// Fuzz target: reading the claims of a stored JWT without verification
// (NewIAMTokenInfo, NewUAATokenInfo) and the base64url decoding under them.
// Input: a first byte that chooses the form, then the text. Form 0: the text
// is the token as stored. Form 1: the text is the claims' JSON, wrapped here
// into a token (header, base64url payload, signature), so that the fuzzer
// reaches the claim decoding without having to find base64 first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/support.h"
#include "sdk/configuration/token_info.h"
#include "sdk/format/base64.h"

namespace {

using nv::fuzz::Check;
namespace cfg = sdk::configuration;

std::string EncodeBase64URL(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[v >> shift & 63];
  }
  if (const std::size_t rest = data.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    if (rest == 2) out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

void ReadClaims(const std::string& token) {
  const cfg::IAMTokenInfo iam = cfg::NewIAMTokenInfo(token);
  (void)iam.Expiry.FormatRFC3339();
  (void)iam.IssueAt.FormatRFC3339();
  const cfg::UAATokenInfo uaa = cfg::NewUAATokenInfo(token);
  (void)uaa.Expiry.FormatRFC3339();
  (void)uaa.IssueAt.FormatRFC3339();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text = nv::fuzz::Text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    ReadClaims(std::string(text));
    if (std::optional<std::string> decoded = sdk::DecodeBase64URL(text)) {
      // What decodes encodes to a text of the same length.
      Check(EncodeBase64URL(*decoded).size() == text.size(), "base64url decoding lost or invented bits");
    }
    return 0;
  }
  const std::string payload = EncodeBase64URL(text);
  Check(sdk::DecodeBase64URL(payload) == std::string(text), "base64url does not decode what was encoded");
  ReadClaims("eyJhbGciOiJSUzI1NiJ9." + payload + ".c2ln");
  ReadClaims("Bearer eyJhbGciOiJSUzI1NiJ9." + payload + ".c2ln");
  return 0;
}
