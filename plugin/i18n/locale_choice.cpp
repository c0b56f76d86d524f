/*
 * Picks and loads a translation catalogue. NewTranslator first takes the context's configured
 * locale verbatim. Failing that, it maps the detector's locale through SupportedLocale, then its
 * language through DefaultLocaleForLang, and finally falls back to en_US. InitWithLocale turns the
 * chosen locale into a translator, loading each catalogue once per process through LoadFromAsset
 * and caching it under a mutex. US English needs no catalogue; any other locale whose asset is
 * missing or fails to parse ends in a fatal error.
 */
#include "plugin/i18n/locale_choice.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "plugin/i18n/plugin_catalogues.h"
#include "sdk/format/text.h"
#include "sdk/i18n/locales.h"

namespace plugin::i18n {
namespace {

using sdk::i18n::kSupportedLocales;

}  // namespace

std::string NormalizeLocale(std::string_view text) {
  std::string out(text);
  // Only the first dash changes, so "zh-Hant-TW" becomes "zh_hant-tw" and matches no supported
  // locale.
  if (std::size_t dash = out.find('-'); dash != std::string::npos) out[dash] = '_';
  return sdk::AsciiLower(out);
}

std::string SupportedLocale(std::string_view text) {
  const std::string normalized = NormalizeLocale(text);
  // A case-insensitive match that returns the list's own spelling, e.g. "de-de" gives "de_DE".
  for (std::string_view locale : kSupportedLocales) {
    if (sdk::AsciiLower(locale) == normalized) return std::string(locale);
  }
  // Region aliases are tried only after the list, mapping e.g. "ja-JA" to ja_JP and "zh-TW" to
  // zh_Hant.
  if (normalized == "ja_ja") return "ja_JP";
  if (normalized == "zh_cn" || normalized == "zh_sg") return "zh_Hans";
  if (normalized == "zh_hk" || normalized == "zh_tw") return "zh_Hant";
  return "";
}

std::string DefaultLocaleForLang(std::string_view language) {
  if (language.empty()) return "";
  const std::string lower = sdk::AsciiLower(language);
  for (std::string_view locale : kSupportedLocales) {
    // The locale's first two characters are compared with the whole lowered language, so only
    // two-letter languages can match; the first match in list order wins.
    if (locale.substr(0, 2) == lower) return std::string(locale);
  }
  return "";
}

sdk::Result<std::shared_ptr<const sdk::i18n::Catalogue>> LoadFromAsset(const std::string& locale) {
  const char separator = std::filesystem::path::preferred_separator;
  const std::string fileName = locale + ".all.json";
  const std::string name = std::string("plugin") + separator + "i18n" + separator + "resources" + separator + fileName;
  sdk::Result<std::string> bytes = Asset(name);
  // The load error is returned unchanged; InitWithLocale turns it into a fatal error.
  if (!bytes.ok()) return bytes.error();
  sdk::Result<sdk::i18n::Catalogue> catalogue = sdk::i18n::Catalogue::Parse(fileName, *bytes);
  if (!catalogue.ok()) return catalogue.error();
  return std::make_shared<const sdk::i18n::Catalogue>(std::move(catalogue).value());
}

sdk::i18n::TranslateFunc InitWithLocale(const std::string& locale) {
  // The US English texts are the IDs: the catalogue would only repeat them.
  if (locale == "en_US") return sdk::i18n::TranslateFunc();
  // A command run chooses the locale twice (for the metadata, then for the
  // run); the catalogue is decompressed and parsed once.
  static auto* mutex = new std::mutex;  // never destroyed, like the translators
  static auto* loaded = new std::map<std::string, std::shared_ptr<const sdk::i18n::Catalogue>, std::less<>>;
  // The lock covers both the lookup and the load, so concurrent first uses of a locale load it
  // once.
  std::lock_guard lock(*mutex);
  auto it = loaded->find(locale);
  if (it == loaded->end()) {
    auto catalogue = LoadFromAsset(locale);
    if (!catalogue.ok()) sdk::Fatal(catalogue.error().Message());
    it = loaded->emplace(locale, *catalogue).first;
  }
  return sdk::i18n::TranslateFunc(it->second);
}

sdk::i18n::TranslateFunc NewTranslator(sdk::plugin::PluginContext* context, const Detector& detector) {
  // Without a context nothing is detected, and the result is US English.
  std::string locale = context ? context->Locale() : "en_US";
  // A configured locale is taken exactly as written: the user chose it.
  if (locale.empty()) locale = SupportedLocale(detector.DetectLocale());
  if (locale.empty()) locale = DefaultLocaleForLang(detector.DetectLanguage());
  if (locale.empty()) locale = "en_US";
  return InitWithLocale(locale);
}

}  // namespace plugin::i18n
