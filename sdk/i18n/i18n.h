// The SDK translator: texts of the shared runtime layers ("OK", "FAILED",
// prompt errors, token-client errors, trace and store errors).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sdk::i18n {

// Values for {{.Name}} placeholders, already in their text form.
using TemplateData = std::map<std::string, std::string, std::less<>>;

// Replaces every {{.Name}} placeholder with its value from data.
std::string FillTemplate(std::string_view text, const TemplateData& data);

// Chooses the SDK catalogue for a locale text such as "fr_FR" (the runtime
// calls it with the context's locale before the plug-in runs).
void SetLocale(const std::string& locale);

// Translates a message ID (the US English text) with the current locale.
std::string T(std::string_view id, const TemplateData& data = {});

}  // namespace sdk::i18n
