// A translation function: message ID and template data in, text out.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sdk/i18n/catalogue.h"
#include "sdk/i18n/template.h"

namespace sdk::i18n {

class TranslateFunc {
 public:
  // US English: the ID is the text, so nothing needs loading.
  TranslateFunc() = default;
  explicit TranslateFunc(std::shared_ptr<const Catalogue> catalogue) : catalogue_(std::move(catalogue)) {}

  // The catalogue's text for id with its placeholders filled; an ID the
  // catalogue lacks is shown as it is, in English.
  std::string operator()(std::string_view id, const TemplateData& data = {}) const;

  // The language tag of the catalogue, "en-us" for the US English function.
  std::string Language() const;

 private:
  std::shared_ptr<const Catalogue> catalogue_;
};

// A process-wide translation function: replaced as a whole when a locale is
// chosen, read by every caller afterwards.
class SharedTranslateFunc {
 public:
  void Set(TranslateFunc translate);
  TranslateFunc Get() const;

 private:
  mutable std::mutex mutex_;
  TranslateFunc translate_;
};

}  // namespace sdk::i18n
