/*
 * Tests Catalogue::Parse on a valid catalogue and on a table of malformed ones, and TranslateFunc
 * with and without a catalogue. Each rejected case checks the full error message, which names the
 * file and, for a fault in one message, its 1-based number.
 */
#include "sdk/i18n/catalogue.h"

#include <gtest/gtest.h>

#include "sdk/i18n/translate_func.h"

namespace sdk::i18n {
namespace {

TEST(Catalogue, ParsesMessagesAndTakesTheLanguageFromTheFileName) {
  Result<Catalogue> catalogue = Catalogue::Parse(
      "i18n/resources/zh_Hant.all.json",
      R"([{"id": "OK", "translation": "確定"}, {"id": "FAILED", "translation": "失敗"}])");
  ASSERT_TRUE(catalogue.ok()) << catalogue.error().Message();
  // zh_Hant in the file name becomes the lower-case tag zh-hant.
  EXPECT_EQ(catalogue->Language(), "zh-hant");
  EXPECT_EQ(catalogue->Entries().size(), 2u);
  ASSERT_NE(catalogue->Find("FAILED"), nullptr);
  EXPECT_EQ(*catalogue->Find("FAILED"), "失敗");
  // Lookup does no trimming, so a trailing space misses.
  EXPECT_EQ(catalogue->Find("FAILED "), nullptr);  // IDs match exactly
  EXPECT_EQ(catalogue->Find("failed"), nullptr);

  // A backslash path still yields the language, and an empty array is a valid catalogue.
  EXPECT_EQ(Catalogue::Parse("C:\\res\\de_DE.all.json", "[]")->Language(), "de-de");
}

// The cases follow the checks of Parse in order: language, JSON syntax, top-level array, member
// presence and type, extra members, a key repeated within one object, items that are not objects,
// and an ID repeated across messages. Text after the array counts as invalid JSON.
TEST(Catalogue, RejectsWhatIsNotAListOfMessages) {
  struct Case {
    const char* fileName;
    const char* json;
    const char* want;
  } cases[] = {
      {"messages.json", "[]", "no language found in \"messages.json\""},
      {"fr_FR.all.json", "[{", "fr_FR.all.json is not valid JSON"},
      {"fr_FR.all.json", R"({"id": "OK"})", "fr_FR.all.json is not a JSON array of messages"},
      {"fr_FR.all.json", "42", "fr_FR.all.json is not a JSON array of messages"},
      {"fr_FR.all.json", R"([{"id": "A", "translation": "a"}] [])", "fr_FR.all.json is not valid JSON"},
      {"fr_FR.all.json", R"([{"id": "OK"}])",
       "fr_FR.all.json: message 1 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([{"id": "OK", "translation": "OK"}, {"id": "A", "translation": 1}])",
       "fr_FR.all.json: message 2 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([{"id": "A", "translation": "a", "note": "x"}])",
       "fr_FR.all.json: message 1 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([{"id": "A", "translation": "a"}, {"id": {"text": "B"}, "translation": "b"}])",
       "fr_FR.all.json: message 2 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([{"id": "A", "id": "B"}])",
       "fr_FR.all.json: message 1 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([["OK"]])",
       "fr_FR.all.json: message 1 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"(["OK"])",
       "fr_FR.all.json: message 1 is not an object of the two texts \"id\" and \"translation\""},
      {"fr_FR.all.json", R"([{"id": "A", "translation": "a"}, {"id": "A", "translation": "b"}])",
       "fr_FR.all.json: message ID \"A\" appears twice"},
  };
  for (const Case& c : cases) {
    Result<Catalogue> catalogue = Catalogue::Parse(c.fileName, c.json);
    ASSERT_FALSE(catalogue.ok()) << c.json;
    EXPECT_EQ(catalogue.error().Message(), c.want);
  }
}

TEST(TranslateFunc, TranslatesThenFillsPlaceholders) {
  auto catalogue = std::make_shared<const Catalogue>(
      Catalogue::Parse("de_DE.all.json", R"([{"id": "Hello {{.Name}}", "translation": "Hallo {{.Name}}"}])").value());
  TranslateFunc german(catalogue);
  // The ID, placeholder included, is looked up first; then the placeholder in the translation is
  // filled.
  EXPECT_EQ(german("Hello {{.Name}}", {{"Name", "Ada"}}), "Hallo Ada");
  EXPECT_EQ(german.Language(), "de-de");
  // An ID the catalogue lacks shows in English rather than as nothing.
  EXPECT_EQ(german("Bye {{.Name}}", {{"Name", "Ada"}}), "Bye Ada");

  // A default TranslateFunc has no catalogue, reports en-us and fills the placeholders of the ID
  // itself.
  TranslateFunc english;
  EXPECT_EQ(english("Hello {{.Name}}", {{"Name", "Ada"}}), "Hello Ada");
  EXPECT_EQ(english.Language(), "en-us");
}

}  // namespace
}  // namespace sdk::i18n
