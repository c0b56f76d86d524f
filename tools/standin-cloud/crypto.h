// The few cryptographic primitives the stand-in needs, over OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tools::standin {

// Cryptographically random bytes; throws std::runtime_error when the source fails.
std::string RandomBytes(std::size_t count);
// A random version-4 UUID in lower-case 8-4-4-4-12 form.
std::string NewUUID();
std::string HmacSha256(std::string_view key, std::string_view data);
std::string Sha256Hex(std::string_view data);
// Compares in time independent of where the texts differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tools::standin
