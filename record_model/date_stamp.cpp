/*
 * Parses fixed-layout date stamps with a cursor: Fixed and Literal consume from the front of a
 * string_view only on success, and ParseDateStamp chains them field by field, rejecting at the
 * first mismatch. Range checks come after all text is consumed, and the result is the UTC instant.
 */
#include "record_model/date_stamp.h"

namespace record_model {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits from the front of text.
std::optional<int> Fixed(std::string_view& text, std::size_t n) {
  if (text.size() < n) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(n);
  return value;
}

bool Literal(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseDateStamp(std::string_view text) {
  using namespace std::chrono;
  auto year = Fixed(text, 4);
  if (!year || !Literal(text, '-')) return std::nullopt;
  auto month = Fixed(text, 2);
  if (!month || !Literal(text, '-')) return std::nullopt;
  auto day = Fixed(text, 2);
  if (!day || !Literal(text, 'T')) return std::nullopt;
  // Two hour digits only when a digit follows the first, so both "5:06" and "05:06" read hour 5.
  auto hour = Fixed(text, text.size() >= 2 && IsDigit(text[1]) ? 2 : 1);
  if (!hour || !Literal(text, ':')) return std::nullopt;
  auto minute = Fixed(text, 2);
  if (!minute || !Literal(text, ':')) return std::nullopt;
  auto second = Fixed(text, 2);
  if (!second) return std::nullopt;
  // A fraction is skipped and dropped; a "." not followed by a digit stays and then fails the sign
  // test.
  if (text.size() >= 2 && (text[0] == '.' || text[0] == ',') && IsDigit(text[1])) {
    text.remove_prefix(1);
    while (!text.empty() && IsDigit(text.front())) text.remove_prefix(1);
  }
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return std::nullopt;
  int sign = text.front() == '-' ? -1 : 1;
  text.remove_prefix(1);
  auto zoneHours = Fixed(text, 2);
  auto zoneMinutes = zoneHours ? Fixed(text, 2) : std::nullopt;
  // Minutes are read only after hours succeed, and any trailing text rejects the stamp.
  if (!zoneMinutes || !text.empty()) return std::nullopt;

  year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                      std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  // Offsets of 24 hours or 60 minutes occur in the wild and are accepted.
  if (*zoneHours > 24 || *zoneMinutes > 60) return std::nullopt;
  seconds offset = hours(*zoneHours) + minutes(*zoneMinutes);
  // Subtracting the signed offset gives UTC: 05:06:07+0100 becomes 04:06:07, and -0130 would give
  // 06:36:07.
  return sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) - sign * offset;
}

}  // namespace record_model
