/*
 * Trims white space from both ends of UTF-8 text by decoding it code point by code point,
 * remembering where the first non-space starts and where the last one ends; the result is a view
 * into the same text.
 */
#include "sdk/terminal/space.h"

#include <utf8proc.h>

namespace sdk::terminal {
namespace {

// ASCII white space and NEL are checked directly; any other code point below 0x80 is never a
// space, and higher ones are spaces only as Unicode space, line or paragraph separators.
bool IsSpace(utf8proc_int32_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
      return true;
    default:
      break;
  }
  if (c < 0x80) return false;
  utf8proc_category_t category = utf8proc_category(c);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t c = bytes[i];
    utf8proc_ssize_t used = 1;
    // Only bytes of 0x80 and above start a multi-byte sequence worth decoding.
    if (c >= 0x80) used = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // An invalid sequence advances one byte and counts as a non-space, so a cut "\xC2" is kept.
    std::size_t length = used > 0 ? static_cast<std::size_t>(used) : 1;
    if (used <= 0 || !IsSpace(c)) {
      if (begin == text.size()) begin = i;
      end = i + length;
    }
    i += length;
  }
  // Begin never moved, so the text was empty or all space.
  if (begin == text.size()) return text.substr(0, 0);
  return text.substr(begin, end - begin);
}

}  // namespace sdk::terminal
