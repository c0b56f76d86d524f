#include "sdk/i18n/i18n.h"

namespace sdk::i18n {

std::string FillTemplate(std::string_view text, const TemplateData& data) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find("{{.", i);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("}}", open + 3);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    std::string_view name = text.substr(open + 3, close - open - 3);
    auto it = data.find(name);
    // A missing value renders as Go templates render a missing map key.
    out.append(it != data.end() ? it->second : std::string("<no value>"));
    i = close + 2;
  }
  out.append(text.substr(i));
  return out;
}

void SetLocale(const std::string&) {}

// US English until catalogues are chosen: the ID is the text.
std::string T(std::string_view id, const TemplateData& data) { return FillTemplate(id, data); }

}  // namespace sdk::i18n
