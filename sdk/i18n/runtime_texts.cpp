#include "sdk/i18n/runtime_texts.h"

#include "sdk/i18n/catalogue_by_prefix.h"

namespace sdk::i18n {
namespace {

// Starts as US English, whose texts are the IDs, so start-up loads nothing.
SharedTranslateFunc& Current() {
  static auto* translate = new SharedTranslateFunc;  // never destroyed: texts may be translated during exit
  return *translate;
}

}  // namespace

void SetLocale(const std::string& locale) { Current().Set(Tfunc(locale)); }

std::string T(std::string_view id, const TemplateData& data) { return Current().Get()(id, data); }

}  // namespace sdk::i18n
