/*
 * Tests locale normalisation, matching against the supported list, the language fallback, the
 * order in which NewTranslator tries its sources, and loading catalogues from the embedded assets.
 * Case tables pair an input with the expected result. A chosen catalogue is identified by its
 * Language(), a lower-case tag with a dash.
 */
#include "plugin/i18n/locale_choice.h"

#include <gtest/gtest.h>

#include <optional>

#include "plugin/i18n/plugin_catalogues.h"
#include "tests/support/fake_context.h"

namespace plugin::i18n {
namespace {

// Returns the locale and language it was built with, so each case fixes what the system appears to
// report.
class FakeDetector final : public Detector {
 public:
  FakeDetector(std::string locale, std::string language) : locale_(std::move(locale)), language_(std::move(language)) {}
  std::string DetectLocale() const override { return locale_; }
  std::string DetectLanguage() const override { return language_; }

 private:
  std::string locale_, language_;
};

TEST(NormalizeLocale, ReplacesOnlyTheFirstDashAndLowersCase) {
  EXPECT_EQ(NormalizeLocale("zh-Hant-TW"), "zh_hant-tw");
  EXPECT_EQ(NormalizeLocale("ZH_HANS"), "zh_hans");
  EXPECT_EQ(NormalizeLocale(""), "");
}

TEST(SupportedLocale, MatchesTheListIgnoringCaseThenMapsRegions) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"de_DE", "de_DE"},   {"de-de", "de_DE"},     {"ZH_HANS", "zh_Hans"}, {"zh-hant", "zh_Hant"},
      {"ja-JA", "ja_JP"},   {"zh_CN", "zh_Hans"},   {"zh-SG", "zh_Hans"},   {"zh-TW", "zh_Hant"},
      {"zh_HK", "zh_Hant"}, {"pt_PT", ""},          {"en_GB", ""},          {"fr", ""},
      {"zh-Hant-TW", ""},   {"de_DE.UTF-8", ""},    {"", ""},
  };
  // pt_PT, en_GB and fr are neither in the list nor aliases, so they give ""; an encoding suffix
  // also prevents a match.
  for (const Case& c : cases) EXPECT_EQ(SupportedLocale(c.text), c.want) << c.text;
}

TEST(DefaultLocaleForLang, TakesTheFirstLocaleOfATwoLetterLanguage) {
  struct Case {
    const char* language;
    const char* want;
  } cases[] = {
      {"zh", "zh_Hans"}, {"pt", "pt_BR"}, {"PT", "pt_BR"}, {"ko", "ko_KR"}, {"en", "en_US"},
      {"deu", ""},       {"d", ""},       {"xx", ""},      {"", ""},
  };
  // "deu" can never equal a two-character prefix; "xx" and "d" match no locale.
  for (const Case& c : cases) EXPECT_EQ(DefaultLocaleForLang(c.language), c.want) << c.language;
}

TEST(NewTranslator, ChoosesTheConfiguredLocaleElseTheDetectedOne) {
  struct Case {
    std::optional<std::string> hostLocale;  // none: no context
    std::string detectedLocale, detectedLanguage;
    std::string language;  // of the chosen catalogue
  } cases[] = {
      {std::nullopt, "de_DE", "de", "en-us"},  // without a context the system is not asked
      {"zh_Hans", "ja_JP", "ja", "zh-hans"},   // configured wins
      {"de_DE", "", "", "de-de"},
      {"", "zh-TW", "zh", "zh-hant"},
      {"", "ja-JA", "ja", "ja-jp"},
      {"", "ko_KR", "ko", "ko-kr"},
      {"", "pt_PT", "pt", "pt-br"},  // the language default
      {"", "", "zh", "zh-hans"},
      {"", "fr_CA", "fr", "fr-fr"},
      {"", "deu_DE", "deu", "en-us"},
      {"", "", "", "en-us"},
  };
  // A context is passed only when a host locale is given; an empty one lets detection decide.
  for (const Case& c : cases) {
    sdk::plugin::FakePluginContext context;
    if (c.hostLocale) context.locale = *c.hostLocale;
    FakeDetector detector(c.detectedLocale, c.detectedLanguage);
    EXPECT_EQ(NewTranslator(c.hostLocale ? &context : nullptr, detector).Language(), c.language)
        << c.hostLocale.value_or("<no context>") << " / " << c.detectedLocale << " / " << c.detectedLanguage;
  }
}

TEST(NewTranslator, FailsFatallyForAConfiguredLocaleWithoutCatalogue) {
  // The configured value is used exactly as written.
  for (const char* locale : {"zh_hans", "fr-FR", "en_GB", "xx_YY"}) {
    sdk::plugin::FakePluginContext context;
    context.locale = locale;
    FakeDetector detector("de_DE", "de");
    try {
      NewTranslator(&context, detector);
      ADD_FAILURE() << "no fatal error for " << locale;
    } catch (const sdk::FatalError& e) {
      // The error text names the asset built from the locale exactly as written.
      EXPECT_EQ(std::string(e.what()), "Asset plugin/i18n/resources/" + std::string(locale) + ".all.json not found");
    }
  }
}

TEST(InitWithLocale, ReturnsTheCataloguesTexts) {
  sdk::i18n::TranslateFunc japanese = InitWithLocale("ja_JP");
  EXPECT_EQ(japanese("Show help"), "ヘルプを表示します");
  // The placeholders are filled into the translated template, so the values appear in the
  // catalogue's word order.
  EXPECT_EQ(japanese("The '--{{.FlagName}} < {{.Description}} >' flag is required.",
                     {{"FlagName", "cluster"}, {"Description", "クラスター名または ID"}}),
            "'--cluster < クラスター名または ID >' フラグは必須です。");
  // en_US has no catalogue and returns the ID itself.
  EXPECT_EQ(InitWithLocale("en_US")("Listing configurations...\n"), "Listing configurations...\n");
}

TEST(LoadFromAsset, BuildsTheAssetNameFromTheLocale) {
  auto catalogue = LoadFromAsset("zh_Hant");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();
  // The language tag is lower case with a dash, zh-hant for zh_Hant.
  EXPECT_EQ((*catalogue)->Language(), "zh-hant");
  EXPECT_EQ(LoadFromAsset("").error().Message(), "Asset plugin/i18n/resources/.all.json not found");
  // An asset name with backslash separators is found as well.
  EXPECT_TRUE(Asset("plugin\\i18n\\resources\\it_IT.all.json").ok());
}

}  // namespace
}  // namespace plugin::i18n
