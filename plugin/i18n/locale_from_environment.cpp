/*
 * Reads the user's locale from the first non-empty of LC_ALL, LC_MESSAGES and LANG, drops the
 * codeset and modifier, and treats C and POSIX as unknown; the language is the part before the
 * region.
 */
#include "plugin/i18n/locale_from_environment.h"

#include <cstdlib>
#include <string_view>

namespace plugin::i18n {
namespace {

std::string_view EnvironmentLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

}  // namespace

std::string SystemLocaleDetector::DetectLocale() const {
  std::string_view locale = EnvironmentLocale();
  // For example "ko_KR.UTF-8" becomes "ko_KR"; with no dot or at-sign, npos keeps the whole value,
  // and an empty value stays empty.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale == "C" || locale == "POSIX") return "";
  return std::string(locale);
}

std::string SystemLocaleDetector::DetectLanguage() const {
  std::string locale = DetectLocale();
  return locale.substr(0, locale.find_first_of("_-"));
}

}  // namespace plugin::i18n
