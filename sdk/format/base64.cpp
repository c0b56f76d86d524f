/*
 * Encodes bytes as padded standard base64 and decodes unpadded base64url, both mapping three bytes
 * to four six-bit characters and handling the short tail after the loop. The decoder maps
 * characters through URLValue and rejects the whole text on any character it cannot map.
 */
#include "sdk/format/base64.h"

#include <cstdint>

namespace sdk {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int URLValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out;
  // Each started group of three bytes yields four characters, so 5 bytes reserve 8.
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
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
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=".
    out += rest == 2 ? kStandard[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> DecodeBase64URL(std::string_view text) {
  // A single leftover character holds only six bits, less than one byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int v = URLValue(c);
    if (v < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // Two characters hold twelve bits, one byte plus four unused bits shifted off; three hold
  // eighteen bits, two bytes plus two unused bits. So "YR" decodes like "YQ": 24<<6|17 is 1553,
  // and 1553>>4 is 97, "a".
  if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
  if (count == 3) {
    out += static_cast<char>((bits >> 10) & 0xFF);
    out += static_cast<char>((bits >> 2) & 0xFF);
  }
  return out;
}

}  // namespace sdk
