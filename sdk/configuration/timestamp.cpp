/*
 * Converts between instants stored as Unix seconds, nanoseconds and a zone offset and their RFC
 * 3339 text, and reads such text from JSON. Formatting adds the offset to the seconds, splits the
 * result into whole days and seconds of the day, and turns the days into a calendar date with
 * CivilFromDays. Parsing checks each fixed-position field, turns the date back into days with
 * DaysFromCivil, and subtracts the offset. The offset is stored as well, so the text reads back
 * exactly as it was written.
 */
#include "sdk/configuration/timestamp.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

namespace sdk::configuration {
namespace {

// Calendar date produced by CivilFromDays; the year may fall below 0 or above 9999, and
// FormatRFC3339 refuses both.
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March 1 so the leap day falls at the end of the year; 2000-02-29 is counted
  // in 1999.
  y -= m <= 2 ? 1 : 0;
  // Floors the division for negative years: y = -1 gives era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: March 1 is 0, and February 1 is (153*11+2)/5 = 337.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 Gregorian years, and 719468 is the day count from
  // 0000-03-01 to 1970-01-01, so 1970-01-01 maps to 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  // Floors the division for days before 0000-03-01, as in DaysFromCivil.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Removes the leap days within the era before dividing by 365, so the last day of a leap year
  // still falls in that year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year, which undoes the shift in DaysFromCivil.
  return {y + (m <= 2 ? 1 : 0), m, d};
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Expects m in 1..12, because it indexes kDays[m - 1]; ParseRFC3339 checks the month before it
// calls this.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Pads with zeros on the left and never cuts digits: (7, 2) gives "07", and (12345, 4) gives
// "12345".
void AppendPadded(std::string& out, std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// Reads exactly n decimal digits at text[pos].
bool Digits(std::string_view text, std::size_t pos, std::size_t n, int& value) {
  // On failure, value may hold the digits read so far.
  if (pos + n > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// Stores the fields as given, with no normalising of nanos or offset.
Timestamp Timestamp::FromUnix(std::int64_t seconds, std::int32_t nanos, std::int32_t offsetSeconds) {
  Timestamp t;
  t.seconds_ = seconds;
  t.nanos_ = nanos;
  t.offset_ = offsetSeconds;
  return t;
}

Timestamp Timestamp::FromUnixLocal(std::int64_t seconds, std::int32_t nanos) {
  std::int32_t offset = 0;
  std::tm tm{};
  const auto t = static_cast<std::time_t>(seconds);
  // tm_gmtoff is the offset in force at that instant, daylight saving included; if localtime_r
  // fails, the time is kept in UTC.
  if (localtime_r(&t, &tm) != nullptr) offset = static_cast<std::int32_t>(tm.tm_gmtoff);
  return FromUnix(seconds, nanos, offset);
}

Timestamp Timestamp::Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
  // Only the part below one second, so for instants after the epoch the nanos stay in
  // 0..999999999.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
  return FromUnixLocal(secs.count(), static_cast<std::int32_t>(nanos.count()));
}

std::optional<std::string> Timestamp::FormatRFC3339() const {
  std::int64_t local = 0;
  // A sum that overflows int64 cannot be written, for example INT64_MAX with a +01:00 offset.
  if (__builtin_add_overflow(seconds_, static_cast<std::int64_t>(offset_), &local)) return std::nullopt;
  std::int64_t days = local / 86400;
  // Floors toward minus infinity: local = -1 gives days -1 and rest 86399, which is
  // 1969-12-31T23:59:59.
  std::int64_t rest = local % 86400;
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  const Civil civil = CivilFromDays(days);
  if (civil.year < 0 || civil.year > 9999) return std::nullopt;

  std::string out;
  // Longest output: 19 characters of date and time, a dot and 9 digits, and a 6-character offset,
  // for 35 in all.
  out.reserve(35);
  AppendPadded(out, civil.year, 4);
  out += '-';
  AppendPadded(out, civil.month, 2);
  out += '-';
  AppendPadded(out, civil.day, 2);
  out += 'T';
  AppendPadded(out, rest / 3600, 2);
  out += ':';
  AppendPadded(out, rest / 60 % 60, 2);
  out += ':';
  AppendPadded(out, rest % 60, 2);
  // Zero or negative nanos write no fraction.
  if (nanos_ > 0) {
    std::string fraction;
    AppendPadded(fraction, nanos_, 9);
    // Trailing zeros are dropped, so 500000000 becomes "5"; nanos > 0 means a nonzero digit
    // exists, and find_last_not_of never returns npos here.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += '.';
    out += fraction;
  }
  // A zero offset is always written as "Z", so "+00:00" reads back and is written again as "Z".
  if (offset_ == 0) {
    out += 'Z';
  } else {
    // Any part of the offset below one minute is dropped when written.
    const std::int32_t minutes = (offset_ < 0 ? -offset_ : offset_) / 60;
    out += offset_ < 0 ? '-' : '+';
    AppendPadded(out, minutes / 60, 2);
    out += ':';
    AppendPadded(out, minutes % 60, 2);
  }
  return out;
}

std::optional<Timestamp> Timestamp::ParseRFC3339(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The checks run in order: Digits bounds-checks the year itself, and the size >= 20 check makes
  // the indexes up to 19 safe, including text[19] below.
  if (!Digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, month) ||
      text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
      text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  // The leap-year rule uses the parsed year, so 2023-02-29 is refused; a leap second (60) is
  // refused too.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > DaysInMonth(year, static_cast<unsigned>(month)) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (text[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    // Each digit is worth a tenth of the one before: ".25" gives 2*100000000 + 5*10000000 =
    // 250000000.
    std::int32_t scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // A tenth fraction digit is refused rather than rounded.
      if (digits == 9) return std::nullopt;
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++digits;
      ++pos;
    }
    // A dot with no digits after it, as in ".Z", is refused.
    if (digits == 0) return std::nullopt;
  }
  std::int32_t offset = 0;
  // Only an uppercase 'Z' is accepted.
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    int oh = 0, om = 0;
    // The offset must have the form "hh:mm": "+0200" fails because text[pos + 3] is not ':'.
    if (!Digits(text, pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !Digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (oh * 3600 + om * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Nothing may follow the zone, so "+02:00x" is refused.
  if (pos != text.size()) return std::nullopt;
  // Counts the written wall-clock time as if it were UTC; subtracting the offset then gives the
  // instant, so 10:00-07:00 becomes 17:00 UTC.
  const std::int64_t local = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                             std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  return FromUnix(local - offset, nanos, offset);
}

Error FromJSON(const nlohmann::json& value, Timestamp& out) {
  // A null value leaves out as it was and reports success; a non-string or text that does not
  // parse also leaves out unchanged, but returns an error.
  if (value.is_null()) return {};
  std::optional<Timestamp> time;
  if (value.is_string()) time = Timestamp::ParseRFC3339(value.get_ref<const std::string&>());
  if (!time) return Error::New("json: cannot unmarshal a value that is not an RFC 3339 time into a Timestamp");
  out = *time;
  return {};
}

}  // namespace sdk::configuration
