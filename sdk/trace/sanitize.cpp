#include "sdk/trace/sanitize.h"

#include <re2/re2.h>

namespace sdk::trace {
namespace {

struct Rule {
  RE2 expression;
  std::string rewrite;
};

// Compiled once; applied in this order, each to the result of the one before.
const Rule (&Rules())[3] {
  static const std::string placeholder(kPrivateDataPlaceholder);
  static const Rule all[3] = {
      {RE2(R"re((?m)^(Authorization|X-Auth\S*): .*)re"), R"re(\1: )re" + placeholder},
      {RE2(R"re((?i)(password|token|apikey|passcode)=[^&]*(&|$))re"),
       R"re(\1=)re" + placeholder + R"re(\2)re"},
      {RE2(R"re((?i)"([^"]*(password|token|apikey)[^"_]*)":\s*"[^\,]*")re"),
       R"re("\1":")re" + placeholder + "\""},
  };
  return all;
}

}  // namespace

std::string Sanitize(std::string_view text) {
  std::string out(text);
  for (const Rule& rule : Rules()) RE2::GlobalReplace(&out, rule.expression, rule.rewrite);
  return out;
}

std::string Sanitize(std::string_view text, std::initializer_list<std::string_view> secrets) {
  std::string out(text);
  for (const std::string_view secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at)) {
      out.replace(at, secret.size(), kPrivateDataPlaceholder);
      at += kPrivateDataPlaceholder.size();
    }
  }
  return Sanitize(out);
}

std::string TracedKey(std::string_view key) {
  return key.empty() ? std::string() : std::string(kPrivateDataPlaceholder);
}

}  // namespace sdk::trace
