/*
 * Tests locale normalisation, the supported-locale map over the built-in assets, catalogue choice
 * by longest prefix, translation through the chosen catalogue, and the fatal paths of LoadAsset.
 * The choice cases run through TfuncOf and compare the language of the result. LoadAsset's
 * failures use a two-entry table whose loaders return either a gzipped catalogue that lacks a
 * translation or an empty input. FatalError is caught to read each message.
 */
#include "sdk/i18n/catalogue_by_prefix.h"

#include <gtest/gtest.h>

#include "tests/support/catalogue_checks.h"

namespace sdk::i18n {
namespace {

TEST(NormalizeLocale, MakesEveryUnderscoreADashAndLowersCase) {
  EXPECT_EQ(NormalizeLocale("zh_Hans"), "zh-hans");
  EXPECT_EQ(NormalizeLocale("A_B_C-D"), "a-b-c-d");
  EXPECT_EQ(NormalizeLocale(""), "");
}

TEST(SupportedLocales, MapsNormalisedNamesToAssetNames) {
  const std::map<std::string, std::string> want = {
      {"de-de", "i18n/resources/de_DE.all.json"},     {"en-us", "i18n/resources/en_US.all.json"},
      {"es-es", "i18n/resources/es_ES.all.json"},     {"fr-fr", "i18n/resources/fr_FR.all.json"},
      {"it-it", "i18n/resources/it_IT.all.json"},     {"ja-jp", "i18n/resources/ja_JP.all.json"},
      {"ko-kr", "i18n/resources/ko_KR.all.json"},     {"pt-br", "i18n/resources/pt_BR.all.json"},
      {"zh-hans", "i18n/resources/zh_Hans.all.json"}, {"zh-hant", "i18n/resources/zh_Hant.all.json"},
  };
  // Lists every catalogue asset, so adding or renaming a catalogue file changes this expected map.
  EXPECT_EQ(SupportedLocales(), want);
}

// Locales without their own catalogue reach one through a shorter prefix: fr_CA through fr, en_GB
// through en, pt_PT through pt. Chinese regions go by script, and names matching nothing fall back
// to en-us.
TEST(Tfunc, ChoosesTheCatalogueOfTheLongestMatchingPrefix) {
  struct Case {
    std::vector<std::string_view> locales;
    const char* language;
  } cases[] = {
      {{"en_US"}, "en-us"},
      {{""}, "en-us"},
      {{}, "en-us"},
      {{"fr_FR"}, "fr-fr"},
      {{"fr_CA"}, "fr-fr"},  // through the prefix fr
      {{"fr-FR"}, "fr-fr"},
      {{"en_GB"}, "en-us"},
      {{"de_DE.UTF-8"}, "de-de"},
      {{"ja"}, "ja-jp"},
      {{"pt_PT"}, "pt-br"},
      {{"zh_CN"}, "zh-hans"},
      {{"zh-SG"}, "zh-hans"},
      {{"zh_TW"}, "zh-hant"},
      {{"zh-HK"}, "zh-hant"},
      {{"zh-Hant-TW"}, "zh-hant"},
      {{"zh"}, "zh-hans"},  // both Chinese catalogues start with zh; the first wins
      {{"xx_YY"}, "en-us"},
      {{"C"}, "en-us"},
      {{"", "xx", "ko_KR", "it_IT"}, "ko-kr"},  // the first usable preferred locale
      {{"xx", "en_US", "it_IT"}, "en-us"},
  };
  for (const Case& c : cases) {
    // On failure the message names the first locale, or "none" for an empty list.
    EXPECT_EQ(TfuncOf(c.locales).Language(), c.language) << (c.locales.empty() ? "none" : c.locales.front());
  }
}

TEST(Tfunc, ReturnsAFunctionOverTheChosenCatalogue) {
  // fr_CA is translated by the fr-fr catalogue.
  EXPECT_EQ(Tfunc("fr_CA")("FAILED"), "ÉCHEC");
  EXPECT_EQ(Tfunc("zh_TW")("OK"), "確定");
  // The ID keeps its placeholder for lookup, and the value is filled into the German translation.
  EXPECT_EQ(Tfunc("de_DE")("Please enter a number between 1 to {{.Count}}.", {{"Count", "3"}}),
            "Geben Sie eine Zahl zwischen 1 und 3 ein.");
  EXPECT_EQ(Tfunc("en_US")("Please enter a number between 1 to {{.Count}}.", {{"Count", "3"}}),
            "Please enter a number between 1 to 3.");
}

Result<std::string> LoadMissingTranslation() {
  // Compressed once and kept in a static for every call; the catalogue has an id but no
  // translation.
  static const std::string data = testing::Gzip(R"([{"id": "OK"}])");
  return Gunzip("i18n/resources/fr_FR.all.json", {reinterpret_cast<const unsigned char*>(data.data()), data.size()});
}
// Empty input, which Gunzip reports as an unexpected EOF in the expected message below.
Result<std::string> LoadNotGzip() { return Gunzip("i18n/resources/de_DE.all.json", {}); }
// Only these two names resolve in this table, so any other name is not found.
constexpr AssetEntry kBrokenTable[] = {
    {"i18n/resources/fr_FR.all.json", {"i18n/resources/fr_FR.all.json", 13, 0644, 0}, &LoadMissingTranslation},
    {"i18n/resources/de_DE.all.json", {"i18n/resources/de_DE.all.json", 0, 0644, 0}, &LoadNotGzip},
};

TEST(LoadAsset, EndsTheProcessWhenACatalogueCannotBeLoaded) {
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"i18n/resources/xx.all.json",
       "Could not load asset 'i18n/resources/xx.all.json': Asset i18n/resources/xx.all.json not found"},
      {"i18n/resources/de_DE.all.json",
       "Could not load asset 'i18n/resources/de_DE.all.json': Asset i18n/resources/de_DE.all.json can't read by "
       "error: Read \"i18n/resources/de_DE.all.json\": unexpected EOF"},
      {"i18n/resources/fr_FR.all.json",
       "Could not load translations 'i18n/resources/fr_FR.all.json': i18n/resources/fr_FR.all.json: message 1 is not "
       "an object of the two texts \"id\" and \"translation\""},
  };
  for (const Case& c : cases) {
    // Fatal is expected to throw FatalError here; returning normally counts as a failure.
    try {
      LoadAsset(c.name, kBrokenTable);
      ADD_FAILURE() << "no fatal error for " << c.name;
    } catch (const FatalError& e) {
      EXPECT_EQ(std::string(e.what()), c.want);
    }
  }
  // The default table still loads a real catalogue.
  EXPECT_EQ(LoadAsset("i18n/resources/ja_JP.all.json")->Language(), "ja-jp");
}

}  // namespace
}  // namespace sdk::i18n
