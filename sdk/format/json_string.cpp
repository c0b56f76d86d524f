#include "sdk/format/json_string.h"

#include "sdk/format/utf8.h"

namespace sdk {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes copied as they are, one table per mode: the test runs for every
// byte of every text.
struct PlainBytes {
  bool plain[256] = {};
  constexpr explicit PlainBytes(bool htmlSafe) {
    // Only 0x20..0x7F can be plain, so control bytes and every byte from 0x80 end a run. 0x7F
    // stays plain because JSON escapes only U+0000..U+001F.
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    if (htmlSafe)
      plain[static_cast<unsigned char>('<')] = plain[static_cast<unsigned char>('>')] =
          plain[static_cast<unsigned char>('&')] = false;
  }
};
constexpr PlainBytes kPlainBytes{false};
constexpr PlainBytes kHTMLSafeBytes{true};

void AppendAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  if (c < 0x20 || c == '<' || c == '>' || c == '&') {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    return;
  }
  out += static_cast<char>(c);
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view text, JSONEscape mode) {
  const bool* plain = mode == JSONEscape::kPlain ? kPlainBytes.plain : kHTMLSafeBytes.plain;
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // Runs that need no escape, nearly all of every text, go in whole.
      std::size_t end = i;
      while (end < text.size() && plain[static_cast<unsigned char>(text[end])]) ++end;
      // end == i means the byte at i itself needs an escape, so it goes to AppendAscii alone and
      // the next pass scans for a run again.
      if (end > i) {
        out.append(text.substr(i, end - i));
        i = end;
        continue;
      }
      AppendAscii(out, c);
      ++i;
      continue;
    }
    // Passing substr(i) lets the check see only the bytes that remain, so a sequence cut off by
    // the end of the text gives 0.
    const std::size_t n = UTF8SequenceLength(text.substr(i));
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // n == 3 guarantees that text[i + 1] and text[i + 2] exist before they are read.
    if (n == 3 && c == 0xE2 && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

}  // namespace sdk
