// The plug-in translator: the plug-in's own texts.
#pragma once

#include <string>
#include <string_view>

#include "sdk/i18n/i18n.h"

namespace plugin::i18n {

using TemplateData = sdk::i18n::TemplateData;

// Translates a message ID (the US English text) with the current locale.
std::string T(std::string_view id, const TemplateData& data = {});

}  // namespace plugin::i18n
