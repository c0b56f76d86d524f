/*
 * Small ASCII text helpers that work byte by byte and leave non-ASCII bytes unchanged. The string
 * helpers reuse the one-character AsciiLower, trimming and blank tests rest on find_first_not_of
 * and find_last_not_of, and ParseDecimal wraps std::from_chars so that only a whole decimal text
 * is accepted.
 */
#include "sdk/format/text.h"

#include <charconv>

namespace sdk {

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text, std::string_view blanks) {
  const std::size_t begin = text.find_first_not_of(blanks);
  // With nothing but blanks, an empty view that still points into text is returned.
  if (begin == std::string_view::npos) return text.substr(0, 0);
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

bool IsBlank(std::string_view text, std::string_view blanks) {
  return text.find_first_not_of(blanks) == std::string_view::npos;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx are skipped; malformed text still gets a count, one per other
    // byte.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  // from_chars accepts '-' but not '+', so one leading '+' is dropped. "+-7" keeps its '+' and a
  // lone "+" is too short to lose it, so both then fail.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An out-of-range value sets ec, and trailing bytes leave end short of the text; both give no
  // value.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace sdk
