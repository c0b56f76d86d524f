#include "tools/standin-cloud/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

namespace tools::standin {
namespace {

// Two characters per byte, high nibble first, in lowercase: the byte 0xA7 gives "a7", so 16 bytes
// give 32 characters.
std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

std::string RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  // A zero count returns an empty string without calling the generator; a failed call throws
  // instead of returning unfilled bytes.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1) {
    throw std::runtime_error("the random source failed");
  }
  return out;
}

std::string NewUUID() {
  std::string raw = RandomBytes(16);
  auto* b = reinterpret_cast<unsigned char*>(raw.data());
  // Sets the version nibble to 4 and the top variant bits to 10, as random UUIDs in RFC 4122
  // require.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  std::string hex = Hex(b, 16);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  // Returns the raw digest bytes, 32 for SHA-256, not hex.
  return std::string(reinterpret_cast<char*>(out), length);
}

std::string Sha256Hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr);
  return Hex(out, length);
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Different sizes return false at once; equal sizes are compared without stopping at the first
  // difference.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace tools::standin
