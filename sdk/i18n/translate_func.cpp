/*
 * Translation against an optional catalogue, plus a copy of it guarded by a mutex for use across
 * threads.
 */
#include "sdk/i18n/translate_func.h"

namespace sdk::i18n {

std::string TranslateFunc::operator()(std::string_view id, const TemplateData& data) const {
  const std::string* text = catalogue_ ? catalogue_->Find(id) : nullptr;
  // An ID missing from the catalogue is still filled as a template, so the English text keeps its
  // placeholders working.
  return FillTemplate(text ? std::string_view(*text) : id, data);
}

std::string TranslateFunc::Language() const { return catalogue_ ? catalogue_->Language() : "en-us"; }

void SharedTranslateFunc::Set(TranslateFunc translate) {
  std::lock_guard lock(mutex_);
  translate_ = std::move(translate);
}

TranslateFunc SharedTranslateFunc::Get() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so a caller keeps its own function and catalogue even if Set replaces them
  // meanwhile.
  return translate_;
}

}  // namespace sdk::i18n
