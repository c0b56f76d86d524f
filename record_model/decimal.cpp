#include "record_model/decimal.h"

#include <charconv>

namespace record_model {

std::optional<std::int64_t> ParseDecimalInt64(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars would take a second sign or an empty text differently.
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  // Parse with the sign in place so that the most negative value fits.
  std::string_view number = negative ? text.substr(text.size() - digits.size() - 1) : digits;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace record_model
