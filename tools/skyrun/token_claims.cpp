#include "tools/skyrun/token_claims.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tools::skyrun {
namespace {

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = int(i);
    return t;
  }();
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    int value = table[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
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

nlohmann::json TokenClaims(const std::string& token) {
  std::string jwt = token;
  if (std::size_t space = jwt.find(' '); space != std::string::npos) jwt = jwt.substr(space + 1);
  std::size_t first = jwt.find('.');
  std::size_t second = first == std::string::npos ? first : jwt.find('.', first + 1);
  if (second == std::string::npos) return nlohmann::json::object();
  auto payload = Base64UrlDecode(std::string_view(jwt).substr(first + 1, second - first - 1));
  if (!payload) return nlohmann::json::object();
  nlohmann::json claims = nlohmann::json::parse(*payload, nullptr, false);
  return claims.is_object() ? claims : nlohmann::json::object();
}

}  // namespace tools::skyrun
