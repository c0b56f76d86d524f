// Fuzz target: parsing a message catalogue and translating with it.
// Input: the catalogue's file name on the first line (it gives the
// language), then the JSON. Properties: a parsed catalogue finds each of its
// IDs; translating any ID with or without template data ends with a text.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/support.h"
#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/language.h"
#include "sdk/i18n/translate_func.h"

namespace {

using nv::fuzz::Check;
using sdk::i18n::Catalogue;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = nv::fuzz::Text(data, size);
  const std::size_t newline = input.find('\n');
  const std::string_view fileName = newline == std::string_view::npos ? "fr_FR.all.json" : input.substr(0, newline);
  const std::string_view json = newline == std::string_view::npos ? input : input.substr(newline + 1);

  (void)sdk::i18n::ParseLanguageTags(fileName);
  sdk::Result<Catalogue> parsed = Catalogue::Parse(fileName, json);
  if (!parsed.ok()) {
    (void)parsed.error().Message();
    return 0;
  }
  auto catalogue = std::make_shared<const Catalogue>(std::move(parsed).value());
  const sdk::i18n::TranslateFunc translate(catalogue);
  (void)translate.Language();
  const sdk::i18n::TemplateData values{{"Name", "n"}, {"Count", "2"}, {"", "empty"}};
  const Catalogue::Entry* previous = nullptr;
  for (const Catalogue::Entry& entry : catalogue->Entries()) {
    if (previous != nullptr) Check(previous->first < entry.first, "catalogue entries are not sorted and unique");
    previous = &entry;
    const std::string* found = catalogue->Find(entry.first);
    Check(found != nullptr && *found == entry.second, "a catalogue does not find one of its IDs");
    (void)translate(entry.first);
    (void)translate(entry.first, values);
    // The translation as an ID: a text the catalogue may lack.
    (void)translate(entry.second, values);
  }
  (void)translate(json.substr(0, 64), values);
  return 0;
}
