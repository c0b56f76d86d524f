// One message catalogue: a JSON array of {"id", "translation"} pairs whose
// language comes from the file name ("fr_FR.all.json" is French of France).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/errors/error.h"

namespace sdk::i18n {

class Catalogue {
 public:
  using Entry = std::pair<std::string, std::string>;  // ID, translation

  // Parses the catalogue file named fileName (a path is allowed).
  static Result<Catalogue> Parse(std::string_view fileName, std::string_view text);

  // The language tag taken from the file name, such as "zh-hans".
  const std::string& Language() const { return language_; }
  // The translation of id, or nullptr when the catalogue lacks it.
  const std::string* Find(std::string_view id) const;
  // All entries, ordered by ID.
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::string language_;
  std::vector<Entry> entries_;
};

}  // namespace sdk::i18n
