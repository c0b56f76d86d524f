/*
 * Table tests of tag parsing and the language lookup, including separator-only text, unknown codes
 * and repeated tags.
 */
#include "sdk/i18n/language.h"

#include <gtest/gtest.h>

namespace sdk::i18n {
namespace {

TEST(ParseLanguageTags, KeepsKnownLanguagesAsLowerCaseTags) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"fr_FR", {"fr-fr"}},
      {"zh-Hans-CN", {"zh-hans-cn"}},
      {"de_DE.UTF-8", {"de-de"}},           // the codeset is no language
      {" fr_CA , en ;q=0.5", {"fr-ca", "en"}},
      {"fr,fr_FR,fr", {"fr", "fr-fr"}},
      {"haw_US", {"haw-us"}},
      {"xx_YY", {}},
      {"C", {}},
      {"", {}},
      {",;.", {}},
  };
  // "de_DE.UTF-8" splits at '.', and "utf-8" is no known language.
  for (const Case& c : cases) EXPECT_EQ(ParseLanguageTags(c.text), c.want) << c.text;
}

TEST(IsKnownLanguage, NeedsALowerCaseLanguageCode) {
  EXPECT_TRUE(IsKnownLanguage("de"));
  EXPECT_TRUE(IsKnownLanguage("yue"));
  // Upper case is not folded here, unlike in ParseLanguageTags.
  EXPECT_FALSE(IsKnownLanguage("DE"));
  EXPECT_FALSE(IsKnownLanguage("deu"));
  EXPECT_FALSE(IsKnownLanguage(""));
}

}  // namespace
}  // namespace sdk::i18n
