/*
 * Fills {{.Name}} placeholders and leaves any brace text that is not a well-formed field
 * unchanged. FillTemplate jumps from one "{{" to the next, and FieldLength decides whether a field
 * starts there and how long it is. The text between fields is copied in one piece.
 */
#include "sdk/i18n/template.h"

namespace sdk::i18n {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Length of the "{{.Name}}" that starts at pos, or 0 when the braces there
// are not a field reference (they are then ordinary text).
std::size_t FieldLength(std::string_view text, std::size_t pos, std::string_view& name) {
  std::size_t i = pos + 3;
  // A name must start with a letter or underscore, so "{{.1a}}" and "{{.}}" both give 0.
  if (text.substr(pos, 3) != "{{." || i >= text.size() || !IsNameStart(text[i])) return 0;
  while (i < text.size() && IsNameChar(text[i])) ++i;
  if (text.substr(i, 2) != "}}") return 0;
  name = text.substr(pos + 3, i - pos - 3);
  // For "{{.A}}" at 0, i stops at 4, so the length is 6.
  return i + 2 - pos;
}

}  // namespace

std::string FillTemplate(std::string_view text, const TemplateData& data) {
  std::size_t open = text.find("{{");
  // Text without any "{{" is returned as is, with no further scan.
  if (open == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 32);
  std::size_t copied = 0;
  while (open != std::string_view::npos) {
    std::string_view name;
    std::size_t length = FieldLength(text, open, name);
    if (length == 0) {
      // Moves one past the failed "{{", so "{{{.Name}}}" is tried again at the second brace and
      // fills as "{n}".
      open = text.find("{{", open + 1);
      continue;
    }
    out.append(text.substr(copied, open - copied));
    auto it = data.find(name);
    // Values are appended as they are and are never scanned for placeholders.
    out.append(it != data.end() ? std::string_view(it->second) : std::string_view("<no value>"));
    copied = open + length;
    open = text.find("{{", copied);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace sdk::i18n
