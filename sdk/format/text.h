// Small text steps shared by every layer: ASCII case, blanks at either end,
// decimal integers, joining.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

// The six ASCII white-space characters.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// An ASCII letter in lower case; every other byte as it is.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string AsciiLower(std::string_view text);

// Whether the texts are equal when ASCII letters are compared without case.
bool EqualFoldAscii(std::string_view a, std::string_view b);

// The text without the bytes of blanks at either end.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kAsciiSpace);

// Whether the text holds nothing but bytes of blanks.
bool IsBlank(std::string_view text, std::string_view blanks = kAsciiSpace);

// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view text);

// The whole text as a decimal integer with an optional sign ("+-1" has two)
// in 64 bits; none for anything else.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// The parts with the separator between each two.
std::string Join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace sdk
