/*
 * Encodes bytes as standard Base64 with '=' padding, three input bytes to four characters.
 */
#include "sdk/authentication/base64.h"

namespace sdk::authentication {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  // The exact output size: e.g. 4 bytes give (4+2)/3*4 = 8 characters.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size so the unsigned test holds for inputs shorter than two bytes.
  for (; i + 2 < data.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                 static_cast<unsigned char>(data[i + 2]);
    out += kStandard[v >> 18 & 63];
    out += kStandard[v >> 12 & 63];
    out += kStandard[v >> 6 & 63];
    out += kStandard[v & 63];
  }
  std::size_t rest = data.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += kStandard[v >> 18 & 63];
    out += kStandard[v >> 12 & 63];
    // One leftover byte gives two characters and "==", two leftover bytes give three characters
    // and "=".
    out += rest == 2 ? kStandard[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace sdk::authentication
