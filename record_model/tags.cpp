/*
 * Parses field tag text: LookupTag scans space-separated key:"value" pairs and unquotes the first
 * value whose key matches, handling backslash escapes. ParseFieldTags looks each known key up
 * separately and splits list values, so every lookup rescans the whole text.
 */
#include "record_model/tags.h"

#include <cstdint>

#include "sdk/format/text.h"

namespace record_model {
namespace {

// The value of one hex digit in either case, or -1 otherwise.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes a code point as one to four UTF-8 bytes; for example 0xE9 is under 0x800, giving 0xC0|3
// = 0xC3 and 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

// The body of a double-quoted literal with backslash escapes; none when an
// escape is malformed.
std::optional<std::string> Unquote(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\n') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= body.size()) return std::nullopt;
    switch (char e = body[i]) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'x':
      case 'u':
      case 'U': {
        std::size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        // All n digits must follow the escape letter; for \x41, i is at x and i+2 must be in
        // range.
        if (i + n >= body.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t k = 1; k <= n; ++k) {
          int d = HexDigit(body[i + k]);
          if (d < 0) return std::nullopt;
          value = value * 16 + static_cast<std::uint32_t>(d);
        }
        i += n;
        if (e == 'x') {
          out += static_cast<char>(value);
        } else {
          // Code points above the Unicode range and surrogate halves cannot be encoded.
          if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
          AppendUtf8(out, value);
        }
        break;
      }
      // Any other escape character, such as \q, is taken as the first of three octal digits and
      // fails the digit check.
      default: {
        // Three octal digits.
        if (i + 2 >= body.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 3; ++k) {
          char o = body[i + k];
          if (o < '0' || o > '7') return std::nullopt;
          value = value * 8 + static_cast<std::uint32_t>(o - '0');
        }
        // Three octal digits reach 511; \377 is the largest that fits a byte, so \400 fails.
        if (value > 255) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
      }
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> LookupTag(std::string_view tag, std::string_view key) {
  while (!tag.empty()) {
    std::size_t i = 0;
    while (i < tag.size() && tag[i] == ' ') ++i;
    tag.remove_prefix(i);
    if (tag.empty()) break;

    // A key is a run of printable characters other than space, colon and quote.
    i = 0;
    while (i < tag.size() && static_cast<unsigned char>(tag[i]) > ' ' && tag[i] != ':' && tag[i] != '"' &&
           tag[i] != 0x7f) {
      ++i;
    }
    // The key must be followed at once by a colon and an opening quote, so a bare key or an
    // unquoted value ends the scan.
    if (i == 0 || i + 1 >= tag.size() || tag[i] != ':' || tag[i + 1] != '"') break;
    std::string_view name = tag.substr(0, i);
    tag.remove_prefix(i + 1);

    i = 1;
    // Starts after the opening quote and skips the character after each backslash, so an escaped
    // quote does not close the value.
    while (i < tag.size() && tag[i] != '"') {
      if (tag[i] == '\\') ++i;
      ++i;
    }
    if (i >= tag.size()) break;
    std::string_view quoted = tag.substr(0, i + 1);
    tag.remove_prefix(i + 1);

    // The first pair with a matching key decides; if its value fails to unquote the result is none
    // even when the key appears again later.
    if (name == key) return Unquote(quoted.substr(1, quoted.size() - 2));
  }
  return std::nullopt;
}

std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> items;
  if (value.empty()) return items;
  for (;;) {
    std::size_t comma = value.find(',');
    items.emplace_back(sdk::TrimBlanks(value.substr(0, comma)));
    // A trailing comma therefore yields a final empty element.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return items;
}

FieldTags ParseFieldTags(std::string_view tag) {
  FieldTags tags;
  if (auto path = LookupTag(tag, "path")) {
    std::vector<std::string> parts = SplitList(*path);
    // The first element is always the template, so "encrypt" alone is a template, not a flag; an
    // empty value gives an empty template.
    tags.path = parts.empty() ? std::string() : parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "encrypt") tags.encrypt = true;
      if (parts[i] == "mixed") tags.mixed = true;
    }
  }
  if (auto recPath = LookupTag(tag, "rec_path")) {
    std::vector<std::string> parts = SplitList(*recPath);
    if (!parts.empty()) tags.recPath = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (parts[i] == "enabled") tags.recPathEnabled = true;
    }
  }
  if (auto services = LookupTag(tag, "services")) tags.services = SplitList(*services);
  if (auto preprocessors = LookupTag(tag, "preprocessors")) tags.preprocessors = SplitList(*preprocessors);
  if (auto validator = LookupTag(tag, "validator")) tags.validator = *validator;
  if (auto memcache = LookupTag(tag, "memcache")) {
    // A value sdk::ParseDecimal rejects leaves the TTL empty.
    if (auto seconds = sdk::ParseDecimal(*memcache)) tags.memcacheTTL = std::chrono::seconds(*seconds);
  }
  tags.triggerUpdate = LookupTag(tag, "trigger_update").has_value();
  tags.pathVar = LookupTag(tag, "path_var");
  tags.createOnlyFor = LookupTag(tag, "create_only_for");
  tags.ttlFor = LookupTag(tag, "ttl_for");
  tags.revFor = LookupTag(tag, "rev_for");
  return tags;
}

}  // namespace record_model
