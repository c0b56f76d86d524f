/*
 * Turns locale texts into normalized language tags, keeping only parts whose leading subtag is in
 * a sorted table of known codes. ParseLanguageTags splits and trims each part, then NormalizeTag
 * lower-cases it and swaps '_' for '-'. IsKnownLanguage checks the subtag before the first '-' by
 * binary search.
 */
#include "sdk/i18n/language.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "sdk/format/text.h"

namespace sdk::i18n {
namespace {

// ISO 639-1 codes and the three-letter languages that have plural rules of
// their own; anything else in a locale text (codesets, "C", typos) is noise.
constexpr auto kKnownLanguages = std::to_array<std::string_view>({
    "aa", "ab", "ae", "af", "ak", "am", "an", "ar", "as", "ast", "av", "ay", "az", "ba", "be",
    "bem", "bg", "bh", "bi", "bm", "bn", "bo", "br", "brx", "bs", "ca", "ce", "ceb", "ch", "chr",
    "ckb", "co", "cr", "cs", "cu", "cv", "cy", "da", "de", "dsb", "dv", "dz", "ee", "el", "en",
    "eo", "es", "et", "eu", "fa", "ff", "fi", "fil", "fj", "fo", "fr", "fy", "ga", "gd", "gl", "gn",
    "gsw", "gu", "gv", "ha", "haw", "he", "hi", "ho", "hr", "hsb", "ht", "hu", "hy", "hz", "ia",
    "id", "ie", "ig", "ii", "ik", "io", "is", "it", "iu", "ja", "jbo", "jgo", "jmc", "jv", "ka",
    "kab", "kde", "kea", "kg", "ki", "kj", "kk", "kkj", "kl", "km", "kn", "ko", "kr", "ks", "ksb",
    "ksh", "ku", "kv", "kw", "ky", "la", "lag", "lb", "lg", "li", "lkt", "ln", "lo", "lt", "lu",
    "lv", "mas", "mg", "mgo", "mh", "mi", "mk", "ml", "mn", "mr", "ms", "mt", "my", "na", "nah",
    "nb", "nd", "ne", "ng", "nl", "nn", "nnh", "no", "nqo", "nr", "nso", "nv", "ny", "oc", "oj",
    "om", "or", "os", "osa", "pa", "pap", "pi", "pl", "prg", "ps", "pt", "qu", "rm", "rn", "ro",
    "ru", "rw", "sa", "sah", "saq", "sc", "sd", "sdh", "se", "seh", "ses", "sg", "si", "sk", "sl",
    "sm", "sma", "smj", "smn", "sms", "sn", "so", "sq", "sr", "ss", "st", "su", "sv", "sw", "syr",
    "ta", "te", "teo", "tg", "th", "ti", "tk", "tl", "tn", "to", "tr", "ts", "tt", "tw", "ty", "ug",
    "uk", "ur", "uz", "ve", "vi", "vo", "vun", "wa", "wae", "wo", "xh", "xog", "yi", "yo", "yue",
    "za", "zh", "zu",
});
// IsKnownLanguage's binary search needs this order, so a code added out of place stops the build
// here.
static_assert(std::is_sorted(kKnownLanguages.begin(), kKnownLanguages.end()));

std::string NormalizeTag(std::string_view part) {
  std::string tag = sdk::AsciiLower(part);
  // "fr_FR" becomes "fr-fr".
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

}  // namespace

bool IsKnownLanguage(std::string_view code) {
  // The match is exact and case-sensitive, so callers must lower-case first; "DE" is not found.
  return std::binary_search(kKnownLanguages.begin(), kKnownLanguages.end(), code);
}

std::vector<std::string> ParseLanguageTags(std::string_view text) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // The "<=" lets the part after the last separator be read, even when it is empty. For "fr", end
  // becomes 2 and start moves to 3, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",.;", start);
    if (end == std::string_view::npos) end = text.size();
    std::string tag = NormalizeTag(sdk::TrimBlanks(text.substr(start, end - start)));
    // Without a '-', find returns npos and substr keeps the whole tag. "zh-hans-cn" is checked as
    // "zh".
    std::string_view language = std::string_view(tag).substr(0, tag.find('-'));
    // Codesets such as "utf-8" and q-value pieces such as "q=0" fail the known-language test and
    // are dropped. A repeated tag keeps its first position.
    if (!tag.empty() && IsKnownLanguage(language) && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
    start = end + 1;
  }
  return tags;
}

}  // namespace sdk::i18n
