/*
 * Lookup and name listing over the generated table that SdkAssets returns.
 */
#include "sdk/i18n/runtime_catalogues.h"

namespace sdk::i18n {

Result<std::string> Asset(std::string_view name) { return FindAsset(SdkAssets(), name); }

std::vector<std::string> AssetNames() {
  std::vector<std::string> names;
  for (const AssetEntry& entry : SdkAssets()) names.emplace_back(entry.name);
  return names;
}

}  // namespace sdk::i18n
