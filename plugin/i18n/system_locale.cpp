/*
 * Implements the system detector by passing to the SDK's environment reader and taking the
 * language from the detected locale.
 */
#include "plugin/i18n/system_locale.h"

#include "sdk/i18n/locale_from_environment.h"

namespace plugin::i18n {

std::string SystemLocaleDetector::DetectLocale() const { return sdk::i18n::LocaleFromEnvironment(); }

std::string SystemLocaleDetector::DetectLanguage() const {
  return sdk::i18n::LanguageOfLocale(DetectLocale());
}

}  // namespace plugin::i18n
