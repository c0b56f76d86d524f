/*
 * Turns JSON values into indented text and explains why a text is not a usable JSON object. Encode
 * walks a value through Append, indenting two spaces per level and giving up on a non-finite
 * double or a binary value that is not number text. DiagnoseJSONObject first looks for nesting
 * beyond json::kMaxNesting with TooDeepAt, then runs a strict SAX parse with ProblemSpotter to
 * learn where and why parsing failed, and At turns that byte offset into a line and column. A text
 * that parses counts as fine only when its top value is an object or null.
 */
#include "sdk/configuration/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "sdk/format/json_string.h"
#include "sdk/json/parse.h"

namespace sdk::configuration {
namespace {

// The offset at which the text nests deeper than the parser allows, if it
// does: where the parser stopped is not told.
std::optional<std::size_t> TooDeepAt(std::string_view text) {
  int depth = 0;
  // Holds the offset of the first opening bracket past the limit; once it is set, the callback
  // answers false.
  std::optional<std::size_t> at;
  json::VisitOutsideStrings(text, [&](std::size_t& i) {
    if (text[i] == '[' || text[i] == '{') {
      if (++depth > json::kMaxNesting) at = i;
    } else if (text[i] == ']' || text[i] == '}') {
      --depth;
    }
    return !at;
  });
  return at;
}

// Shortest digits that read back as the same double; exponent form only for
// very small or very large magnitudes ("1e+21", "1e-7").
bool AppendDouble(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  char buf[64];
  const double a = std::fabs(v);
  // Zero is excluded so that it prints as "0"; 1e21 and anything from there up, or below 1e-6,
  // takes the scientific form.
  const bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buf, res.ptr);
  if (exponent) {
    const std::size_t n = text.size();
    // to_chars writes 1e-7 as "1e-07"; here n is 5, text[1..3] is "e-0", and erasing index 3 gives
    // "1e-7". Positive exponents such as "e+21" are left alone.
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  }
  out += text;
  return true;
}

template <class J>
bool Append(std::string& out, const J& value, int depth) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    // A discarded value prints as null rather than failing the encoding.
    case nlohmann::json::value_t::discarded:
      out += "null";
      return true;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return true;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.template get<std::int64_t>());
      return true;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.template get<std::uint64_t>());
      return true;
    case nlohmann::json::value_t::number_float:
      return AppendDouble(out, value.template get<double>());
    case nlohmann::json::value_t::string:
      sdk::AppendJSONString(out, value.template get_ref<const std::string&>());
      return true;
    case nlohmann::json::value_t::binary: {
      const auto& bytes = value.get_binary();
      // Only binary values tagged as number text are written, their bytes copied as they are; any
      // other binary makes the whole encoding fail.
      if (!bytes.has_subtype() || bytes.subtype() != json::kNumberTextSubtype) return false;
      out.append(bytes.begin(), bytes.end());
      return true;
    }
    case nlohmann::json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return true;
      }
      out += "[\n";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ",\n";
        first = false;
        // Elements sit one level deeper than their bracket: at depth 1 an element gets four spaces
        // and the closing bracket two.
        out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
        if (!Append(out, element, depth + 1)) return false;
      }
      out += '\n';
      out.append(static_cast<std::size_t>(depth) * 2, ' ');
      out += ']';
      return true;
    }
    case nlohmann::json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return true;
      }
      out += "{\n";
      bool first = true;
      // Walking object_t directly keeps the container's own key order: sorted for json, insertion
      // order for ordered_json.
      for (const auto& [key, member] : *value.template get_ptr<const typename J::object_t*>()) {
        if (!first) out += ",\n";
        first = false;
        out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
        sdk::AppendJSONString(out, key);
        out += ": ";
        if (!Append(out, member, depth + 1)) return false;
      }
      out += '\n';
      out.append(static_cast<std::size_t>(depth) * 2, ' ');
      out += '}';
      return true;
    }
  }
  // Reached only for a type the switch does not name.
  return false;
}

template <class J>
Result<std::string> Encode(const J& value) {
  std::string out;
  // Any false from Append lands here, so a foreign binary value also reports this message.
  if (!Append(out, value, 0)) return Error::New("json: unsupported value: a number that JSON cannot hold");
  return out;
}

}  // namespace

namespace {

// Records where the parser gave up, and why in its own words (which quote
// the text, so they stay here).
class ProblemSpotter final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool /*val*/) override { return true; }
  bool number_integer(number_integer_t /*val*/) override { return true; }
  bool number_unsigned(number_unsigned_t /*val*/) override { return true; }
  bool number_float(number_float_t /*val*/, const string_t& /*s*/) override { return true; }
  bool string(string_t& /*val*/) override { return true; }
  bool binary(binary_t& /*val*/) override { return true; }
  bool start_object(std::size_t /*elements*/) override {
    // Only the first object opened, at depth 0, marks the top value as an object.
    if (depth_++ == 0) topIsObject_ = true;
    return true;
  }
  bool key(string_t& /*val*/) override { return true; }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t /*elements*/) override {
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& ex) override {
    failed_ = true;
    // The parser counts the character it failed on as read.
    offset_ = position > 0 ? position - 1 : 0;
    const std::string_view what = ex.what();
    // The kind is chosen from the parser's message text; any failure not matched stays kSyntax.
    if (what.find("UTF-8") != std::string_view::npos) {
      kind_ = JSONProblem::Kind::kInvalidUTF8;
    } else if (what.find("; expected end of input") != std::string_view::npos) {
      kind_ = JSONProblem::Kind::kTrailingText;
    }
    // Returning false stops the parse at the first error.
    return false;
  }

  bool failed_ = false;
  bool topIsObject_ = false;
  int depth_ = 0;
  std::size_t offset_ = 0;
  JSONProblem::Kind kind_ = JSONProblem::Kind::kSyntax;
};

// The characters a token can be made of, used to step back to the start of trailing text.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '"' || c == '-' ||
         c == '+' || c == '.' || c == '_';
}

JSONProblem At(JSONProblem::Kind kind, std::string_view text, std::size_t offset) {
  JSONProblem problem;
  problem.kind = kind;
  // The offset is clamped so that an offset past the end counts only up to the text's end.
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++problem.line;
      problem.column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // continuation bytes belong to the character before
      // Columns count characters, not bytes: the two bytes of "é" move the column by one.
      ++problem.column;
    }
  }
  return problem;
}

}  // namespace

std::optional<JSONProblem> DiagnoseJSONObject(std::string_view text) {
  if (std::optional<std::size_t> deep = TooDeepAt(text)) return At(JSONProblem::Kind::kTooDeep, text, *deep);
  ProblemSpotter spotter;
  // Strict parsing demands that the whole text be consumed, so anything after the value fails with
  // trailing text.
  nlohmann::json::sax_parse(text, &spotter, nlohmann::json::input_format_t::json, /*strict=*/true);
  if (spotter.failed_) {
    std::size_t offset = std::min(spotter.offset_, text.size());
    if (spotter.kind_ == JSONProblem::Kind::kTrailingText) {
      // Where the extra text starts rather than where it stopped making sense.
      while (offset > 0 && IsWordChar(text[offset - 1])) --offset;
    }
    return At(spotter.kind_, text, offset);
  }
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // A text that parses and begins with "null" is the literal null, accepted like an object.
  if (spotter.topIsObject_ || text.substr(start == std::string_view::npos ? 0 : start, 4) == "null") {
    return std::nullopt;
  }
  return At(JSONProblem::Kind::kNotObject, text, start);
}

// Both overloads share the one template, so json and ordered_json encode alike apart from key
// order.
Result<std::string> EncodeIndented(const nlohmann::json& value) { return Encode(value); }
Result<std::string> EncodeIndented(const nlohmann::ordered_json& value) { return Encode(value); }

}  // namespace sdk::configuration
