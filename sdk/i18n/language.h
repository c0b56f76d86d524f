// Language tags of locale texts such as "fr_FR", "zh-Hans-CN" or
// "de_DE.UTF-8,en;q=0.5".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sdk::i18n {

// Whether code (lower case) names a language the catalogues can be chosen by.
bool IsKnownLanguage(std::string_view code);

// Splits text at ",", "." and ";" and keeps the parts whose language is
// known, as lower-case tags with "-" between their parts ("fr_FR" gives
// "fr-fr"); each tag once, in the order of the text.
std::vector<std::string> ParseLanguageTags(std::string_view text);

}  // namespace sdk::i18n
