// What the plug-in translator asks of the operating system: the user's
// locale and language.
#pragma once

#include <string>

namespace plugin::i18n {

class Detector {
 public:
  virtual ~Detector() = default;
  // Language and region, such as "de_DE"; empty when unknown.
  virtual std::string DetectLocale() const = 0;
  // The language alone, such as "de"; empty when unknown.
  virtual std::string DetectLanguage() const = 0;
};

// The process's locale variables, read as sdk::i18n::LocaleFromEnvironment
// reads them (the host file's reader uses the same).
class SystemLocaleDetector final : public Detector {
 public:
  std::string DetectLocale() const override;
  std::string DetectLanguage() const override;
};

}  // namespace plugin::i18n
