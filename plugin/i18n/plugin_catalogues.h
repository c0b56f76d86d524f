// The plug-in's embedded catalogues, named
// "plugin/i18n/resources/<locale>.all.json".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/i18n/embedded.h"

namespace plugin::i18n {

// The table, generated at build time from plugin/i18n/resources.
std::span<const sdk::i18n::AssetEntry> PluginAssets();

// The decompressed catalogue; "Asset %s not found" for an unknown name.
sdk::Result<std::string> Asset(std::string_view name);

}  // namespace plugin::i18n
