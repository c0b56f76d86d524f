#include "sdk/terminal/width.h"

#include <re2/re2.h>
#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  const char* p = text.data();
  const char* end = p + text.size();
#if defined(__SSE2__)
  const __m128i control = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  while (end - p >= 16) {
    // Signed: bytes from 0x80 up are negative, below the control range.
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(s, control), _mm_cmplt_epi8(s, del))) != 0xFFFF)
      return false;
    p += 16;
  }
#endif
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c >= 0x7F) return false;
  }
  return true;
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
