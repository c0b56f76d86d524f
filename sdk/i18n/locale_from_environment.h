// The user's locale as the POSIX locale variables give it, for the texts
// chosen before (or without) a locale from the host file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sdk::i18n {

// Looks up an environment variable; empty when unset.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// LC_ALL, then LC_MESSAGES, then LANG, the first non-empty one winning.
// Codeset and modifier are dropped ("de_DE.UTF-8@euro" is "de_DE"); "C" and
// "POSIX" are no user locale (empty).
std::string LocaleFromEnvironment(const EnvironmentLookup& lookup);
// The same from the process environment.
std::string LocaleFromEnvironment();

// The language of a locale: "de" of "de_DE", "zh" of "zh-TW".
std::string LanguageOfLocale(std::string_view locale);

}  // namespace sdk::i18n
