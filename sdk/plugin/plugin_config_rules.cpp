/*
 * Converts stored JSON values for the typed plug-in config reads; each rule returns the converted
 * value, or none when the value cannot be read as that type. Integer text accepts an optional
 * sign, a 0b, 0o, 0x or leading-0 octal prefix, and underscores between digits. Float text must be
 * a plain decimal number. The invalid-type message and ValueTypeName report a stored value's kind.
 */
#include "sdk/plugin/plugin_config_rules.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "sdk/format/format.h"
#include "sdk/format/text.h"

namespace sdk::plugin {
namespace {

// Underscores only between digits, or between a base prefix and a digit.
bool UnderscoresOK(std::string_view s) {
  // saw holds the kind of the last character: ^ at the start, 0 for a digit or base prefix, _ for
  // an underscore and ! for anything else; 1__0 fails at the second underscore, while 0x_1f
  // passes.
  char saw = '^';
  std::size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (AsciiLower(s[1]) == 'b' || AsciiLower(s[1]) == 'o' || AsciiLower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = AsciiLower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    // An underscore must also be followed by a digit, so 1_e fails here.
    if (saw == '_') return false;
    saw = '!';
  }
  // A trailing underscore, as in 10_, is rejected.
  return saw != '_';
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  // 99 is at least any base, so every character that is neither digit nor letter fails the base
  // check.
  return 99;
}

std::string ShortestFixed(double v) {
  // The largest double has about 309 digits before the point in fixed form and the smallest about
  // 324 after it, so 400 characters hold any value.
  char buf[400];
  // Without a precision, to_chars writes the shortest fixed text that reads back as the same
  // double: 0.1 stays 0.1 and 1e21 becomes 1 followed by 21 zeros.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

bool IsDecimalFloatText(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp;
    // An exponent needs a digit, so 1e and 1e+ are refused.
    if (exp == 0) return false;
  }
  // Trailing text, as in 0x1p3 or 1.5f, makes the text invalid.
  return i == s.size();
}

}  // namespace

std::string PluginConfigInvalidTypeError::Message() const {
  // %T prints a record's type name, so the kind name goes in that slot and the other forms stay
  // empty.
  return Sprintf("plugin config: invalid type of value for key '%s', expected type %s, but got %T", Key, ExpectedType,
                 FormattedRecord{"", "", "", ValueTypeName(StoredValue)});
}

std::string ValueTypeName(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float:
      // Every number kind, integer or not, is reported as float64.
      return "float64";
    case Value::value_t::string:
      return "string";
    case Value::value_t::boolean:
      return "bool";
    case Value::value_t::array:
      return "[]interface{}";
    case Value::value_t::object:
      return "map[string]interface{}";
    default:
      // Null and any other kind report <nil>.
      return "<nil>";
  }
}

std::optional<std::int64_t> ParseIntegerText(std::string_view text) {
  std::string_view s = text;
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
  }
  unsigned base = 10;
  // A leading 0 followed by b, o or x and at least one more character picks that base; otherwise
  // the 0 makes the rest octal, so 017 is 15 and 08 is refused, while a bare 0 leaves nothing to
  // read and gives 0.
  if (s[0] == '0') {
    if (s.size() >= 3 && AsciiLower(s[1]) == 'b') {
      base = 2;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && AsciiLower(s[1]) == 'o') {
      base = 8;
      s.remove_prefix(2);
    } else if (s.size() >= 3 && AsciiLower(s[1]) == 'x') {
      base = 16;
      s.remove_prefix(2);
    } else {
      base = 8;
      s.remove_prefix(1);
    }
  }
  bool underscores = false;
  std::uint64_t n = 0;
  for (char c : s) {
    // Underscores are skipped here; their placement is checked once, on the whole text, after the
    // digits.
    if (c == '_') {
      underscores = true;
      continue;
    }
    const int d = DigitValue(c);
    if (d >= static_cast<int>(base)) return std::nullopt;
    // Refuses before multiplying if n * base + d would pass 2^64 - 1.
    if (n > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) / base) return std::nullopt;
    n = n * base + static_cast<std::uint64_t>(d);
  }
  // UnderscoresOK gets the text with its sign and prefix, since an underscore right after a
  // prefix, as in 0x_ff, is allowed.
  if (underscores && !UnderscoresOK(text)) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (n > kMax) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  // The negative side reaches one further: 9223372036854775808 is kMax + 1, whose negation does
  // not fit in int64, so it maps to the minimum directly.
  if (n > kMax + 1) return std::nullopt;
  return n == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(n);
}

std::optional<std::string> StringRule(const Value& value, bool insideContainer) {
  switch (value.type()) {
    case Value::value_t::string:
      return value.get<std::string>();
    case Value::value_t::boolean:
      return std::string(value.get<bool>() ? "true" : "false");
    case Value::value_t::number_integer:
      return std::to_string(value.get<std::int64_t>());
    case Value::value_t::number_unsigned:
      return std::to_string(value.get<std::uint64_t>());
    case Value::value_t::number_float:
      // Floats use fixed notation, so 1e21 becomes a string of 22 digits rather than an exponent
      // form.
      return ShortestFixed(value.get<double>());
    case Value::value_t::null:
      // Null inside a list or map reads as an empty string, while a null value on its own has no
      // string.
      if (insideContainer) return std::string();
      return std::nullopt;
    // Lists and maps have no string form.
    default:
      return std::nullopt;
  }
}

std::optional<bool> BoolRule(const Value& value) {
  // Numbers never convert; only a boolean or one of these twelve spellings does.
  if (value.is_boolean()) return value.get<bool>();
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

std::optional<std::int64_t> IntRule(const Value& value) {
  switch (value.type()) {
    case Value::value_t::number_integer:
      return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float: {
      // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN fails both comparisons
      // below and is refused.
      const double t = std::trunc(value.get<double>());
      // Beyond the 64-bit range there is no integer to give.
      if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return std::nullopt;
      return static_cast<std::int64_t>(t);
    }
    case Value::value_t::string:
      // Text follows the integer-literal rules above, so "0x1F" gives 31 and "1_000" gives 1000.
      return ParseIntegerText(value.get_ref<const std::string&>());
    default:
      return std::nullopt;
  }
}

std::optional<double> FloatRule(const Value& value) {
  // Any JSON number reads as a double, integers included.
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  std::string_view s = value.get_ref<const std::string&>();
  if (!IsDecimalFloatText(s)) return std::nullopt;
  // from_chars takes no leading plus, so it is dropped once the shape check has passed.
  if (s[0] == '+') s.remove_prefix(1);
  double out = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  // Out-of-range text such as 1e400 sets an error and is refused, as is any unread tail.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

}  // namespace sdk::plugin
