/*
 * Picks a translation catalogue for a list of preferred locales and loads it from the asset table.
 * SupportedLocales maps each asset's normalised base name to the asset name. TfuncOf walks the
 * locales in order, parses each into language tags and maps regional Chinese tags to their script.
 * It then tries each tag's prefixes, longest first, against the start of every supported name and
 * loads the first asset that matches. en_US, or no match at all, gives the default TranslateFunc.
 * LoadAsset ends the process when an asset cannot be read or parsed.
 */
#include "sdk/i18n/catalogue_by_prefix.h"

#include <algorithm>

#include "sdk/i18n/language.h"

namespace sdk::i18n {
namespace {

constexpr std::string_view kCatalogueSuffix = ".all.json";

// Regional Chinese tags name the script their catalogue is written in.
std::string ChineseScript(std::string tag) {
  if (tag == "zh-cn" || tag == "zh-sg") return "zh-hans";
  if (tag == "zh-hk" || tag == "zh-tw") return "zh-hant";
  return tag;
}

// The tag and its shorter prefixes at "-" boundaries, longest first.
std::vector<std::string> PrefixesLongestFirst(const std::string& tag) {
  std::vector<std::string> prefixes;
  // Each '-' ends one prefix: "zh-hant-tw" gives "zh" and "zh-hant", and the whole tag is added
  // after the loop.
  for (std::size_t dash = tag.find('-'); dash != std::string::npos; dash = tag.find('-', dash + 1)) {
    prefixes.push_back(tag.substr(0, dash));
  }
  prefixes.push_back(tag);
  // Each prefix begins the next, so a reverse sort orders them longest first: "zh-hant-tw",
  // "zh-hant", "zh".
  std::sort(prefixes.rbegin(), prefixes.rend());
  return prefixes;
}

}  // namespace

std::string NormalizeLocale(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '_') c = '-';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::map<std::string, std::string> SupportedLocales() {
  std::map<std::string, std::string> locales;
  for (const std::string& name : AssetNames()) {
    std::string_view base = name;
    // Drops the directory and the suffix, so "i18n/resources/zh_Hant.all.json" is keyed as
    // "zh-hant".
    if (std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    if (base.ends_with(kCatalogueSuffix)) base.remove_suffix(kCatalogueSuffix.size());
    locales.emplace(NormalizeLocale(base), name);
  }
  return locales;
}

std::shared_ptr<const Catalogue> LoadAsset(std::string_view name, std::span<const AssetEntry> table) {
  Result<std::string> bytes = FindAsset(table, name);
  if (!bytes.ok()) Fatal(Sprintf("Could not load asset '%s': %s", name, bytes.error()));
  Result<Catalogue> catalogue = Catalogue::Parse(name, *bytes);
  if (!catalogue.ok()) Fatal(Sprintf("Could not load translations '%s': %s", name, catalogue.error()));
  return std::make_shared<const Catalogue>(std::move(catalogue).value());
}

TranslateFunc TfuncOf(const std::vector<std::string_view>& locales) {
  TranslateFunc usEnglish;
  std::map<std::string, std::string> supported;  // built on the first locale that needs it
  for (std::string_view locale : locales) {
    if (locale.empty()) continue;
    if (locale == "en_US") return usEnglish;
    // Built only once a non-empty locale other than en_US needs it, so those locales never read
    // the asset list.
    if (supported.empty()) supported = SupportedLocales();
    for (const std::string& tag : ParseLanguageTags(locale)) {
      for (const std::string& prefix : PrefixesLongestFirst(ChineseScript(tag))) {
        // The scan follows key order, so when several names start with the prefix the
        // alphabetically first one wins: "zh" picks zh-hans over zh-hant.
        auto hit = std::find_if(supported.begin(), supported.end(),
                                [&](const auto& entry) { return entry.first.starts_with(prefix); });
        // A later locale is tried only when no prefix of any tag of the earlier ones matched.
        if (hit != supported.end()) return TranslateFunc(LoadAsset(hit->second));
      }
    }
  }
  return usEnglish;
}

}  // namespace sdk::i18n
