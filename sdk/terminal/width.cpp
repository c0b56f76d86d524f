#include "sdk/terminal/width.h"

#include <re2/re2.h>
#include <utf8proc.h>

#include <algorithm>

namespace sdk::terminal {
namespace {

const RE2& ColorSequence() {
  static const RE2 expression(R"(\x1B\[([0-9]{1,2}(;[0-9]{1,2})?)?[m|K])");
  return expression;
}

std::size_t Columns(std::string_view text) {
  std::size_t width = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto remaining = static_cast<utf8proc_ssize_t>(text.size());
  while (remaining > 0) {
    // Printable ASCII, nearly every cell of a table, is one column a byte.
    if (*bytes >= 0x20 && *bytes < 0x7f) {
      ++width;
      ++bytes;
      --remaining;
      continue;
    }
    utf8proc_int32_t codepoint = 0;
    utf8proc_ssize_t used = utf8proc_iterate(bytes, remaining, &codepoint);
    if (used <= 0) {
      // A stray byte shows as one replacement character.
      width += 1;
      used = 1;
    } else {
      int w = utf8proc_charwidth(codepoint);
      width += w > 0 ? static_cast<std::size_t>(w) : 0;
    }
    bytes += used;
    remaining -= used;
  }
  return width;
}

}  // namespace

bool PrintableASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

std::string StripColors(std::string_view text) {
  std::string out(text);
  if (out.find('\x1b') != std::string::npos) RE2::GlobalReplace(&out, ColorSequence(), "");
  return out;
}

std::size_t DisplayWidth(std::string_view text) {
  if (PrintableASCII(text)) return text.size();
  if (text.find('\x1b') == std::string_view::npos) return Columns(text);
  return Columns(StripColors(text));
}

}  // namespace sdk::terminal
