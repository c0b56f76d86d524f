#include "plugin/i18n/plugin_texts.h"

#include "plugin/i18n/locale_choice.h"

namespace plugin::i18n {
namespace {

// Starts as US English, whose texts are the IDs, so start-up loads nothing.
sdk::i18n::SharedTranslateFunc& Current() {
  static auto* translate = new sdk::i18n::SharedTranslateFunc;  // never destroyed: texts may be translated during exit
  return *translate;
}

}  // namespace

void SetTranslatorForContext(sdk::plugin::PluginContext& context) {
  Current().Set(NewTranslator(&context, SystemLocaleDetector()));
}

std::string T(std::string_view id, const TemplateData& data) { return Current().Get()(id, data); }

}  // namespace plugin::i18n
