// The SDK's embedded catalogues, named "i18n/resources/<locale>.all.json".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/i18n/embedded.h"

namespace sdk::i18n {

// The table, generated at build time from sdk/i18n/resources.
std::span<const AssetEntry> SdkAssets();

// The decompressed catalogue; "Asset %s not found" for an unknown name.
Result<std::string> Asset(std::string_view name);

std::vector<std::string> AssetNames();

}  // namespace sdk::i18n
