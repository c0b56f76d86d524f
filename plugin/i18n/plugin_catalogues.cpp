/*
 * Looks up one embedded catalogue by name in the generated asset table.
 */
#include "plugin/i18n/plugin_catalogues.h"

namespace plugin::i18n {

sdk::Result<std::string> Asset(std::string_view name) { return sdk::i18n::FindAsset(PluginAssets(), name); }

}  // namespace plugin::i18n
