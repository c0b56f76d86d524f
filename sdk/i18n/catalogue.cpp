/*
 * Parses a message catalogue file into a list of ID and translation pairs sorted by ID, and looks
 * up translations. Parse first takes the language from the base name of the file. It then requires
 * the JSON to be an array of objects with exactly the two string members id and translation, and
 * moves those strings out of the parsed document. Finally it sorts the entries by ID and rejects
 * any ID seen twice. Because entries_ stays sorted after Parse, Find can binary-search it.
 */
#include "sdk/i18n/catalogue.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sdk/i18n/language.h"
#include "sdk/json/parse.h"

namespace sdk::i18n {
namespace {

// The first dot-separated part of the base name that is a language tag.
std::string LanguageOfFile(std::string_view fileName) {
  // Both '/' and '\\' count as separators, so Windows paths work as well.
  std::size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  // An empty tag list yields an empty language, which makes Parse fail.
  std::vector<std::string> tags = ParseLanguageTags(fileName);
  return tags.empty() ? std::string() : tags.front();
}

std::string* StringMember(nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // Returns a pointer into object so that the caller can move the string out; it is null when the
  // key is absent or not a string.
  return it != object.end() && it->is_string() ? it->get_ptr<std::string*>() : nullptr;
}

}  // namespace

Result<Catalogue> Catalogue::Parse(std::string_view fileName, std::string_view text) {
  Catalogue catalogue;
  catalogue.language_ = LanguageOfFile(fileName);
  if (catalogue.language_.empty()) return Errorf("no language found in %q", fileName);

  Result<nlohmann::json> parsed = json::ParseJSON(text);
  if (!parsed.ok()) return Errorf("%s is not valid JSON", fileName);
  nlohmann::json& document = parsed.value();
  if (!document.is_array()) return Errorf("%s is not a JSON array of messages", fileName);

  catalogue.entries_.reserve(document.size());
  for (std::size_t i = 0; i < document.size(); ++i) {
    nlohmann::json& item = document[i];
    std::string* id = item.is_object() ? StringMember(item, "id") : nullptr;
    std::string* translation = item.is_object() ? StringMember(item, "translation") : nullptr;
    // With id and translation both found, a size of 2 rules out any other member.
    if (!id || !translation || item.size() != 2) {
      // i + 1 makes message numbers 1-based.
      return Errorf("%s: message %d is not an object of the two texts \"id\" and \"translation\"", fileName, i + 1);
    }
    catalogue.entries_.emplace_back(std::move(*id), std::move(*translation));
  }

  auto& entries = catalogue.entries_;
  // The duplicate check compares only neighbours and Find uses lower_bound, so both need this
  // sort.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  auto duplicate =
      std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first == b.first; });
  if (duplicate != entries.end()) return Errorf("%s: message ID %q appears twice", fileName, duplicate->first);
  return catalogue;
}

const std::string* Catalogue::Find(std::string_view id) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                             [](const Entry& entry, std::string_view key) { return entry.first < key; });
  // lower_bound gives the first entry not below id; it is a hit only when the ID is exactly equal.
  return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

}  // namespace sdk::i18n
