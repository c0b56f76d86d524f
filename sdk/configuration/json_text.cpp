#include "sdk/configuration/json_text.h"

#include <charconv>
#include <cmath>

#include "sdk/format/json_string.h"

namespace sdk::configuration {
namespace {

bool WithinDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJSONDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Shortest digits that read back as the same double; exponent form only for
// very small or very large magnitudes ("1e+21", "1e-7").
bool AppendDouble(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  char buf[64];
  const double a = std::fabs(v);
  const bool exponent = a != 0 && (a < 1e-6 || a >= 1e21);
  auto res = std::to_chars(buf, buf + sizeof buf, v,
                           exponent ? std::chars_format::scientific : std::chars_format::fixed);
  std::string text(buf, res.ptr);
  if (exponent) {
    const std::size_t n = text.size();
    if (n >= 4 && text[n - 4] == 'e' && text[n - 3] == '-' && text[n - 2] == '0') text.erase(n - 2, 1);
  }
  out += text;
  return true;
}

template <class J>
bool Append(std::string& out, const J& value, int depth) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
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
    case nlohmann::json::value_t::binary:
      return false;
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
  return false;
}

template <class J>
Result<std::string> Encode(const J& value) {
  std::string out;
  if (!Append(out, value, 0)) return Error::New("json: unsupported value: a number that JSON cannot hold");
  return out;
}

}  // namespace

std::optional<nlohmann::json> ParseJSON(std::string_view text) {
  if (!WithinDepth(text)) return std::nullopt;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

Result<std::string> EncodeIndented(const nlohmann::json& value) { return Encode(value); }
Result<std::string> EncodeIndented(const nlohmann::ordered_json& value) { return Encode(value); }

}  // namespace sdk::configuration
