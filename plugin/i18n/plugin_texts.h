// The plug-in translator: the plug-in's own texts.
#pragma once

#include <string>
#include <string_view>

#include "sdk/i18n/runtime_texts.h"
#include "sdk/plugin/plugin_context.h"

namespace plugin::i18n {

using TemplateData = sdk::i18n::TemplateData;

// Replaces the plug-in translator with one for the context's locale, the
// operating system's locale being the fallback. A configured locale without
// a catalogue raises sdk::FatalError ("Asset ... not found").
void SetTranslatorForContext(sdk::plugin::PluginContext& context);

// Translates a message ID (the US English text) with the current locale.
std::string T(std::string_view id, const TemplateData& data = {});

}  // namespace plugin::i18n
