/*
 * Reads the POSIX locale variables through a lookup the caller can replace, with an overload
 * backed by getenv for the real process.
 */
#include "sdk/i18n/locale_from_environment.h"

#include <algorithm>
#include <cstdlib>

namespace sdk::i18n {

std::string LocaleFromEnvironment(const EnvironmentLookup& lookup) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = lookup(name);
    if (value.empty()) continue;
    // Cuts at the first '.' or '@'; if neither is there, npos clamps to the size and the text
    // stays whole. "C.UTF-8" becomes "C".
    value.resize(std::min(value.find_first_of(".@"), value.size()));
    // A C or POSIX value still ends the search, so later variables are never read.
    return value == "C" || value == "POSIX" ? "" : value;
  }
  return "";
}

std::string LocaleFromEnvironment() {
  return LocaleFromEnvironment([](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  });
}

std::string LanguageOfLocale(std::string_view locale) {
  return std::string(locale.substr(0, locale.find_first_of("_-")));
}

}  // namespace sdk::i18n
