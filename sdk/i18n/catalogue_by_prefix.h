// Choosing the SDK catalogue for the host's locale: the longest prefix of
// the locale's language tag that some catalogue starts with, else US English.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/i18n/runtime_catalogues.h"
#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/translate_func.h"

namespace sdk::i18n {

// The function for the first preferred locale that finds a catalogue.
TranslateFunc TfuncOf(const std::vector<std::string_view>& locales);

template <class... Locale>
TranslateFunc Tfunc(const Locale&... locales) {
  return TfuncOf({std::string_view(locales)...});
}

// "_" becomes "-", then everything lower case: "zh_Hans" gives "zh-hans".
std::string NormalizeLocale(std::string_view text);

// Normalised locale name to asset name, for every catalogue of the set.
std::map<std::string, std::string> SupportedLocales();

// Loads one catalogue of the table; a missing or malformed one is fatal.
std::shared_ptr<const Catalogue> LoadAsset(std::string_view name, std::span<const AssetEntry> table = SdkAssets());

}  // namespace sdk::i18n
