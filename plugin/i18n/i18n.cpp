#include "plugin/i18n/i18n.h"

namespace plugin::i18n {

void SetTranslatorForContext(sdk::plugin::PluginContext&) {}

// US English until catalogues are chosen: the ID is the text.
std::string T(std::string_view id, const TemplateData& data) { return sdk::i18n::FillTemplate(id, data); }

}  // namespace plugin::i18n
