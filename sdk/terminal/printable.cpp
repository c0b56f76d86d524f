/*
 * Escapes text so that it cannot drive a terminal; every public function is one of three modes of
 * the scanner Escape. Messages keep line feed and tab, values escape them, and own text also keeps
 * colour sequences and CR LF pairs. The Make variants return their argument moved when no escape
 * is needed.
 */
#include "sdk/terminal/printable.h"

#include <utf8proc.h>

#include <algorithm>

#include <utility>

#include "sdk/terminal/width.h"

namespace sdk::terminal {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// High then low nibble in lowercase hex: ESC (0x1b) gives \x1b.
void AppendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

void AppendCodePointEscape(std::string& out, utf8proc_int32_t c) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// C1 controls, and the bidirectional embedding, override and isolate
// controls, which reorder what follows them on the line (a table row, a
// message).
bool IsEscapedCodePoint(utf8proc_int32_t c) {
  if (c >= 0x80 && c <= 0x9f) return true;
  switch (utf8proc_get_property(c)->bidi_class) {
    case UTF8PROC_BIDI_CLASS_LRE:
    case UTF8PROC_BIDI_CLASS_LRO:
    case UTF8PROC_BIDI_CLASS_RLE:
    case UTF8PROC_BIDI_CLASS_RLO:
    case UTF8PROC_BIDI_CLASS_PDF:
    case UTF8PROC_BIDI_CLASS_LRI:
    case UTF8PROC_BIDI_CLASS_RLI:
    case UTF8PROC_BIDI_CLASS_FSI:
    case UTF8PROC_BIDI_CLASS_PDI:
      return true;
    default:
      return false;
  }
}

// The length of a colour sequence of the colour functions at the start of
// the text (ESC, "[", digits and semicolons, "m"), or 0.
std::size_t ColorSequenceLength(std::string_view text) {
  // ESC, '[', up to eight digits or semicolons, then 'm': at most 11 bytes. ESC[36;1m finds 'm' at
  // index 6 and gives 7; ESC[1;2;3;4;5m has nine parameter bytes, so its 'm' is never reached and
  // it gives 0.
  constexpr std::size_t kLongest = 2 + 8 + 1;
  if (text.size() < 3 || text[0] != '\x1b' || text[1] != '[') return 0;
  for (std::size_t i = 2; i < text.size() && i < kLongest; ++i) {
    char c = text[i];
    if (c == 'm') return i + 1;
    if ((c < '0' || c > '9') && c != ';') return 0;
  }
  return 0;
}

enum class Mode { kMessage, kValue, kOwnText };

std::string Escape(std::string_view text, Mode mode) {
  const bool keepOwnSequences = mode == Mode::kOwnText;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // Printable ASCII is found as a whole run and appended in one piece.
    if (c >= 0x20 && c < 0x7f) {
      // The common case: a run of plain ASCII.
      std::size_t end = i + 1;
      while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
             static_cast<unsigned char>(text[end]) < 0x7f) {
        ++end;
      }
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    // ASCII controls and DEL. In own text a colour sequence, or a CR directly before LF, is copied
    // whole, while a lone CR still becomes \r.
    if (c < 0x80) {
      if (keepOwnSequences) {
        if (std::size_t length = ColorSequenceLength(text.substr(i))) {
          out.append(text.substr(i, length));
          i += length;
          continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
          out += "\r\n";
          i += 2;
          continue;
        }
      }
      switch (c) {
        case '\n': out += mode == Mode::kValue ? "\\n" : "\n"; break;
        case '\t': out += mode == Mode::kValue ? "\\t" : "\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '\v': out += "\\v"; break;
        default: AppendByteEscape(out, c);
      }
      ++i;
      continue;
    }
    utf8proc_int32_t codepoint = 0;
    utf8proc_ssize_t used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                             static_cast<utf8proc_ssize_t>(text.size() - i), &codepoint);
    // A byte that starts no well-formed sequence is escaped alone, and decoding restarts at the
    // next byte: truncated E6 97 gives \xe6\x97, and overlong C0 AF gives \xc0\xaf.
    if (used <= 0) {
      AppendByteEscape(out, c);
      ++i;
    } else if (IsEscapedCodePoint(codepoint)) {
      AppendCodePointEscape(out, codepoint);
      i += static_cast<std::size_t>(used);
    } else {
      out.append(text.substr(i, static_cast<std::size_t>(used)));
      i += static_cast<std::size_t>(used);
    }
  }
  return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Escape(text, Mode::kMessage); }

std::string MakePrintable(std::string text) {
  // Plain is exactly what message mode copies unchanged: printable ASCII, line feed and tab.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t';
  });
  return plain ? std::move(text) : Escape(text, Mode::kMessage);
}

std::string PrintableValue(std::string_view text) { return Escape(text, Mode::kValue); }

std::string MakePrintableValue(std::string text) {
  // Text that PrintableASCII accepts comes back moved; anything else goes through value mode.
  return PrintableASCII(text) ? std::move(text) : Escape(text, Mode::kValue);
}

std::string PrintableKeepingColors(std::string_view text) { return Escape(text, Mode::kOwnText); }

}  // namespace sdk::terminal
