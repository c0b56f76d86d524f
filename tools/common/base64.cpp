/*
 * Encodes bytes with the URL-safe base64 alphabet and no padding, and decodes both that form and
 * padded standard base64. Both decoders strip trailing '=' and then share DecodeSymbols, which
 * shifts six bits per symbol into a buffer and emits a byte whenever eight are available. Each
 * decoder builds its 256-entry reverse table once, on its first call.
 */
#include "tools/common/base64.h"

#include <array>
#include <cstdint>

namespace tools::common {
namespace {

constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kStdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte value to its symbol's index, or -1 for any byte outside the alphabet.
std::array<int, 256> ReverseTable(std::string_view alphabet) {
  std::array<int, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = int(i);
  return table;
}

// Decodes groups of up to four symbols; the caller has stripped the padding.
std::optional<std::string> DecodeSymbols(std::string_view text, const std::array<int, 256>& table) {
  // One leftover symbol carries only six bits and cannot form a byte; remainders of 2 and 3
  // symbols yield 1 and 2 bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = table[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    // Bits older than the current byte shift out of the 32-bit buffer harmlessly, because only the
    // low eight below bits are ever read.
    buffer = (buffer << 6) | std::uint32_t(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(char((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  // Reserves the padded length as an upper bound; the unpadded output is never longer.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kUrlAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  // Leftover bits are shifted to the top of a final symbol; for one input byte, 8 bits give one
  // symbol with 2 bits left, shifted left by 4 into a second symbol.
  if (bits > 0) out.push_back(kUrlAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  static const auto table = ReverseTable(kUrlAlphabet);
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  return DecodeSymbols(text, table);
}

std::optional<std::string> Base64Decode(std::string_view text) {
  static const auto table = ReverseTable(kStdAlphabet);
  // The length check comes before stripping, so unpadded text fails; at most two '=' are removed,
  // and a third stays and is rejected by the table.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && !text.empty() && text.back() == '=') {
    text.remove_suffix(1);
    ++padding;
  }
  return DecodeSymbols(text, table);
}

}  // namespace tools::common
