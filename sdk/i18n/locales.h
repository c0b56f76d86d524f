// The locales that both catalogue sets cover, in the order used for
// matching and defaults.
#pragma once

#include <array>
#include <string_view>

namespace sdk::i18n {

inline constexpr std::array<std::string_view, 10> kSupportedLocales = {
    "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant",
};

}  // namespace sdk::i18n
