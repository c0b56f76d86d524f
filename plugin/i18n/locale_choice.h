// Choosing the plug-in catalogue: the host's configured locale exactly as
// written, else the operating system's locale or language, else US English.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "plugin/i18n/system_locale.h"
#include "sdk/errors/error.h"
#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/translate_func.h"
#include "sdk/plugin/plugin_context.h"

namespace plugin::i18n {

// The translation function for the context's locale (context may be null,
// which means US English). A configured locale without a catalogue is fatal.
sdk::i18n::TranslateFunc NewTranslator(sdk::plugin::PluginContext* context, const Detector& detector);

// Loads the catalogue of locale; failing to is fatal with the load error.
sdk::i18n::TranslateFunc InitWithLocale(const std::string& locale);

// The catalogue "plugin/i18n/resources/<locale>.all.json".
sdk::Result<std::shared_ptr<const sdk::i18n::Catalogue>> LoadFromAsset(const std::string& locale);

// The supported locale that a detected locale text names, or "".
std::string SupportedLocale(std::string_view text);

// The first "-" becomes "_", then everything lower case.
std::string NormalizeLocale(std::string_view text);

// The first supported locale of a two-letter language, or "".
std::string DefaultLocaleForLang(std::string_view language);

}  // namespace plugin::i18n
