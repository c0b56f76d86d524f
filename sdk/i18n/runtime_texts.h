// The SDK translator: texts of the shared runtime layers ("OK", "FAILED",
// prompt errors, token-client errors, trace and store errors).
#pragma once

#include <string>
#include <string_view>

#include "sdk/i18n/template.h"

namespace sdk::i18n {

// Chooses the SDK catalogue for a locale text such as "fr_FR" (the runtime
// calls it with the context's locale before the plug-in runs). A locale
// without a catalogue of its own falls back to a related one or US English.
void SetLocale(const std::string& locale);

// Translates a message ID (the US English text) with the current locale.
std::string T(std::string_view id, const TemplateData& data = {});

}  // namespace sdk::i18n
