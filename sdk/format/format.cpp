/*
 * Implements Sprintf: SprintfArgs walks the format, copies literal runs, parses each directive,
 * and hands the next argument to FormatValue. FormatValue dispatches on the variant alternative
 * and the verb, then widens the text through Pad. Mismatched verbs, missing or extra arguments and
 * a directive without a verb become %!-markers in the output rather than failures.
 */
#include "sdk/format/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sdk {
namespace {

// Flags, width and precision of one directive; -1 means the width or precision was not given.
struct Directive {
  bool minus = false;
  bool plus = false;
  bool sharp = false;
  bool zero = false;
  bool space = false;
  int width = -1;
  int precision = -1;
};

// A width or precision grows digit by digit; a long run of digits stops at
// the cap instead of overflowing int.
constexpr int kMaxWidth = 1'000'000;

// The value passed in never exceeds the cap, so value * 10 + 9 stays near ten million and cannot
// overflow before the clamp.
int Accumulate(int value, char digit) {
  const int next = value * 10 + (digit - '0');
  return next > kMaxWidth ? kMaxWidth : next;
}

// Gives the name that %T and the markers print; a record carries its own name.
std::string TypeName(const FormatArg::Value& v) {
  struct Visitor {
    std::string operator()(const FormatArg::Nil&) const { return "<nil>"; }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(std::int64_t) const { return "int"; }
    std::string operator()(std::uint64_t) const { return "uint"; }
    std::string operator()(double) const { return "float64"; }
    std::string operator()(bool) const { return "bool"; }
    std::string operator()(const FormattedRecord& r) const { return r.typeName; }
  };
  return std::visit(Visitor{}, v);
}

std::string Pad(std::string text, const Directive& directive, bool numeric) {
  // Width counts characters, not bytes.
  int length = 0;
  for (unsigned char c : text) {
    // Continuation bytes of the form 10xxxxxx are skipped, so the two bytes of "é" count as one.
    if ((c & 0xC0) != 0x80) ++length;
  }
  if (directive.width <= length) return text;
  std::size_t fill = static_cast<std::size_t>(directive.width - length);
  if (directive.minus) return text + std::string(fill, ' ');
  // '-' wins over '0'; for %05d of -7 the fill of 3 goes after the sign, giving -0007.
  if (directive.zero && numeric) {
    std::size_t signEnd = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    return text.substr(0, signEnd) + std::string(fill, '0') + text.substr(signEnd);
  }
  return std::string(fill, ' ') + text;
}

std::string Hex(std::uint64_t value, bool upper) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, upper ? "%llX" : "%llx", static_cast<unsigned long long>(value));
  return buffer;
}

// Fixed notation for %f; an unset precision (-1) means six decimals, and NaN and the infinities
// are spelled out before to_chars runs.
std::string FormatFixed(double value, int precision) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 precision < 0 ? 6 : precision);
  // If to_chars fails, for example when the output is longer than the buffer, this falls back to
  // to_string, which does not use the precision.
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buffer, end);
}

std::string FormatValue(const FormatArg::Value& v, char verb, const Directive& directive);

// Renders a verb that does not fit the value as %!verb(type=value), with the value in plain %v; %d
// of "x" gives %!d(string=x).
std::string BadVerb(char verb, const FormatArg::Value& v) {
  return std::string("%!") + verb + "(" + TypeName(v) + "=" + FormatValue(v, 'v', Directive{}) + ")";
}

std::string FormatValue(const FormatArg::Value& v, char verb, const Directive& directive) {
  // %T applies to every alternative, so it is handled before the dispatch on the held value.
  if (verb == 'T') return Pad(TypeName(v), directive, false);
  if (const auto* s = std::get_if<std::string>(&v)) {
    switch (verb) {
      case 'v':
        if (directive.sharp) return Pad(Quote(*s), directive, false);
        [[fallthrough]];
      case 's': {
        std::string text = *s;
        // Precision counts bytes here: %.2s of "abc" gives "ab".
        if (directive.precision >= 0 && static_cast<std::size_t>(directive.precision) < text.size()) {
          text = text.substr(0, static_cast<std::size_t>(directive.precision));
        }
        return Pad(std::move(text), directive, false);
      }
      case 'q':
        return Pad(Quote(*s), directive, false);
      default:
        return BadVerb(verb, v);
    }
  }
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    if (verb == 'v' || verb == 'd') {
      std::string text = std::to_string(*i);
      // '+' marks zero and positive values; negatives already carry '-'.
      if (directive.plus && *i >= 0) text = "+" + text;
      return Pad(std::move(text), directive, true);
    }
    if (verb == 'x' || verb == 'X') {
      // Negated in unsigned: the magnitude of INT64_MIN has no int64 form.
      const bool negative = *i < 0;
      const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
      // A negative value prints as sign plus magnitude in hex, not as two's complement: -255
      // prints -ff.
      return Pad((negative ? "-" : "") + Hex(magnitude, verb == 'X'), directive, true);
    }
    return BadVerb(verb, v);
  }
  if (const auto* u = std::get_if<std::uint64_t>(&v)) {
    if (verb == 'v' || verb == 'd') return Pad(std::to_string(*u), directive, true);
    if (verb == 'x' || verb == 'X') return Pad(Hex(*u, verb == 'X'), directive, true);
    return BadVerb(verb, v);
  }
  if (const auto* d = std::get_if<double>(&v)) {
    // %v of a double uses the shortest form from FormatFloatV, padded as a number.
    if (verb == 'v') return Pad(FormatFloatV(*d), directive, true);
    if (verb == 'f' || verb == 'F') {
      std::string text = FormatFixed(*d, directive.precision);
      if (directive.plus && !text.empty() && text[0] != '-') text = "+" + text;
      return Pad(std::move(text), directive, true);
    }
    return BadVerb(verb, v);
  }
  if (const auto* b = std::get_if<bool>(&v)) {
    if (verb == 'v' || verb == 't') return Pad(*b ? "true" : "false", directive, false);
    return BadVerb(verb, v);
  }
  if (const auto* r = std::get_if<FormattedRecord>(&v)) {
    switch (verb) {
      case 'v':
        // '#' takes precedence over '+' when both flags are given for a record.
        if (directive.sharp) return Pad(r->detailed, directive, false);
        if (directive.plus) return Pad(r->withNames, directive, false);
        return Pad(r->plain, directive, false);
      case 's':
        return Pad(r->plain, directive, false);
      case 'q':
        return Pad(Quote(r->plain), directive, false);
      default:
        return BadVerb(verb, v);
    }
  }
  // Nil.
  if (verb == 'v' || verb == 's') return Pad("<nil>", directive, false);
  // Any other verb of a nil argument gives %!verb(<nil>), with no type name.
  return std::string("%!") + verb + "(<nil>)";
}

}  // namespace

// Quotes a text in Go style: ASCII control characters, quote and backslash get a letter escape or
// \xHH, and bytes from 0x80 up are kept only when they start a complete UTF-8 sequence.
std::string Quote(std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // Keep well-formed multi-byte sequences; escape stray bytes.
    std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut short by the end of the text, or by a byte that is not a continuation byte,
    // is escaped one byte at a time.
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    }
  }
  out += '"';
  return out;
}

// Builds the %v form from to_chars' shortest scientific text by taking the digits without sign or
// point, plus the decimal exponent.
std::string FormatFloatV(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) return std::to_string(value);
  std::string sci(buffer, end);  // e.g. -1.2345e+08
  std::size_t e = sci.find('e');
  int exponent = std::atoi(sci.c_str() + e + 1);
  bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t k = negative ? 1 : 0; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  std::string sign = negative ? "-" : "";
  // An exponent outside -4..5 keeps exponent form: 123456789 gives digits 123456789 and exponent
  // 8, printed as 1.23456789e+08.
  if (exponent < -4 || exponent >= 6) {  // %g with the shortest digits
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    char exp[16];
    // The exponent always has at least two digits, so 1e6 prints as e+06.
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return sign + mantissa + exp;
  }
  if (exponent < 0) {
    // 0.00012 is 1.2e-04, so exponent -4 gives "0." followed by three zeros and then "12".
    return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    // When there are fewer digits than integer places, zeros fill the rest: 100000 is 1e+05, so
    // "1" is followed by five zeros.
    return sign + digits + std::string(integerDigits - digits.size(), '0');
  }
  // Otherwise the point goes after exponent+1 digits: 2.5 has digits 25 and exponent 0, giving
  // 2.5.
  return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::string SprintfArgs(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      std::size_t stop = format.find('%', i);
      if (stop == std::string_view::npos) stop = format.size();
      out.append(format.substr(i, stop - i));
      i = stop;
      continue;
    }
    ++i;
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    Directive directive;
    // Flags may repeat and come in any order; the first other character ends them.
    for (; i < format.size(); ++i) {
      char f = format[i];
      if (f == '-') directive.minus = true;
      else if (f == '+') directive.plus = true;
      else if (f == '#') directive.sharp = true;
      else if (f == '0') directive.zero = true;
      else if (f == ' ') directive.space = true;
      else break;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      // A leading '0' was already taken as a flag above, so %05d has the zero flag and width 5.
      directive.width = Accumulate(directive.width < 0 ? 0 : directive.width, format[i]);
      ++i;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A '.' with no digits after it sets precision 0, so %.f prints no decimals.
      directive.precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        directive.precision = Accumulate(directive.precision, format[i]);
        ++i;
      }
    }
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[i++];
    // %% uses no argument, even with flags or a width in between.
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) {
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    out += FormatValue(args[next++].value(), verb, directive);
  }
  // Arguments left unused are listed as type=value, so Sprintf("a", 1) gives a%!(EXTRA int=1).
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (std::size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += TypeName(args[k].value()) + "=" + FormatValue(args[k].value(), 'v', Directive{});
    }
    out += ")";
  }
  return out;
}

}  // namespace sdk
