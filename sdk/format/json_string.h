// A text as a JSON string, quotes included.
#pragma once

#include <string>
#include <string_view>

namespace sdk {

enum class JSONEscape {
  kPlain,
  // Also "<", ">" and "&" as \u003c, \u003e and \u0026, so that the text
  // can sit inside HTML unchanged.
  kHTMLSafe,
};

// Escapes '"', '\\' and control characters (\b \f \n \r \t by name, the
// others as \u00XX), and the line and paragraph separators U+2028 and U+2029
// that JavaScript reads as line ends. Well-formed UTF-8 is copied; each byte
// that starts no well-formed sequence becomes \ufffd, so the result always
// reads back as valid JSON.
void AppendJSONString(std::string& out, std::string_view text, JSONEscape mode = JSONEscape::kPlain);

}  // namespace sdk
