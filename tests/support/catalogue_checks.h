// Test helpers for embedded catalogue sets (header-only, tests only).
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/embedded.h"
#include "sdk/i18n/locales.h"

namespace sdk::i18n::testing {

// gzip-compresses text the way the build does.
inline std::string Gzip(std::string_view text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// {{.Name}} references of a text, each with its number of uses.
inline std::map<std::string, int> Placeholders(std::string_view text) {
  std::map<std::string, int> names;
  for (std::size_t open = text.find("{{."); open != std::string_view::npos; open = text.find("{{.", open + 3)) {
    std::size_t close = text.find("}}", open);
    if (close == std::string_view::npos) break;
    ++names[std::string(text.substr(open + 3, close - open - 3))];
  }
  return names;
}

inline std::string_view LeadingSpace(std::string_view s) { return s.substr(0, s.find_first_not_of(" \n")); }
inline std::string_view TrailingSpace(std::string_view s) {
  std::size_t last = s.find_last_not_of(" \n");
  return last == std::string_view::npos ? s : s.substr(last + 1);
}

inline Catalogue LoadCatalogue(std::span<const AssetEntry> table, const std::string& name) {
  Result<std::string> bytes = FindAsset(table, name);
  EXPECT_TRUE(bytes.ok()) << bytes.error().Message();
  if (!bytes.ok()) return Catalogue::Parse("en_US.all.json", "[]").value();
  Result<Catalogue> catalogue = Catalogue::Parse(name, *bytes);
  EXPECT_TRUE(catalogue.ok()) << catalogue.error().Message();
  return catalogue.ok() ? *catalogue : Catalogue::Parse("en_US.all.json", "[]").value();
}

// Every locale of the set holds exactly the US English IDs; each translation
// keeps its ID's placeholders, line feeds and surrounding blanks, is not
// empty, and differs from the other translations of its catalogue (texts such
// as the category names are compared after translation).
inline void ExpectCompleteCatalogueSet(std::span<const AssetEntry> table, const std::string& dir,
                                       std::size_t expectedIds) {
  const Catalogue english = LoadCatalogue(table, dir + "/en_US.all.json");
  ASSERT_EQ(english.Entries().size(), expectedIds);
  for (const auto& [id, translation] : english.Entries()) EXPECT_EQ(translation, id) << "en_US";

  for (std::string_view locale : kSupportedLocales) {
    SCOPED_TRACE(std::string(locale));
    const Catalogue catalogue = LoadCatalogue(table, dir + "/" + std::string(locale) + ".all.json");
    std::set<std::string> ids, englishIds, translations;
    for (const auto& entry : english.Entries()) englishIds.insert(entry.first);
    for (const auto& [id, translation] : catalogue.Entries()) {
      ids.insert(id);
      SCOPED_TRACE(id);
      EXPECT_FALSE(translation.empty());
      EXPECT_EQ(Placeholders(translation), Placeholders(id));
      EXPECT_EQ(std::count(translation.begin(), translation.end(), '\n'), std::count(id.begin(), id.end(), '\n'));
      EXPECT_EQ(LeadingSpace(translation), LeadingSpace(id));
      EXPECT_EQ(TrailingSpace(translation), TrailingSpace(id));
      EXPECT_TRUE(translations.insert(translation).second) << "translated twice: " << translation;
    }
    for (const std::string& id : englishIds) EXPECT_TRUE(ids.count(id)) << "missing ID: " << id;
    for (const std::string& id : ids) EXPECT_TRUE(englishIds.count(id)) << "unknown ID: " << id;
  }
}

}  // namespace sdk::i18n::testing
