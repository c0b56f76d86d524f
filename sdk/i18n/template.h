// {{.Name}} placeholders of the message catalogues.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sdk::i18n {

// Values for {{.Name}} placeholders, already in their text form.
using TemplateData = std::map<std::string, std::string, std::less<>>;

// Replaces every {{.Name}} placeholder with its value from data; a name
// without a value renders as "<no value>". Other text is copied unchanged.
std::string FillTemplate(std::string_view text, const TemplateData& data);

}  // namespace sdk::i18n
