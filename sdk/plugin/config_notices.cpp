/*
 * Words the notices about the host's configuration files: one for a file moved aside, one for a
 * file left unreadable that names the problem and where it breaks, each path shown through
 * terminal::Printable. WarnTo builds the persistor's Warn callback, which words every warning in a
 * locale fixed when it is built and sends it to a sink or to standard error.
 */
#include "sdk/plugin/config_notices.h"

#include <cstdio>

#include "sdk/i18n/runtime_texts.h"
#include "sdk/i18n/locale_from_environment.h"
#include "sdk/i18n/catalogue_by_prefix.h"
#include "sdk/terminal/printable.h"

namespace sdk::plugin {
namespace {

using configuration::JSONProblem;
using Translate = std::function<std::string(std::string_view, const i18n::TemplateData&)>;

// kTooDeep and kSyntax fall through to the generic wording, so a text nested too deep reads to the
// user as plain invalid JSON.
std::string ProblemText(JSONProblem::Kind kind, const Translate& t) {
  switch (kind) {
    case JSONProblem::Kind::kInvalidUTF8:
      return t("invalid UTF-8", {});
    case JSONProblem::Kind::kTrailingText:
      return t("more text after the JSON object", {});
    case JSONProblem::Kind::kNotObject:
      return t("not a JSON object", {});
    case JSONProblem::Kind::kTooDeep:
    case JSONProblem::Kind::kSyntax:
      break;
  }
  return t("invalid JSON", {});
}

void ToStderr(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string MovedAsideNotice(const configuration::MovedAside& moved) {
  return i18n::T("Could not read {{.Path}} as a JSON object; kept it as {{.Aside}} and wrote a new one.",
                 {{"Path", terminal::Printable(moved.path)}, {"Aside", terminal::Printable(moved.aside)}}) +
         "\n";
}

std::string UnreadableFileNotice(const configuration::UnreadableFile& file, std::string_view locale) {
  Translate t = [](std::string_view id, const i18n::TemplateData& data) { return i18n::T(id, data); };
  // With a locale, Tfunc's translator words both the notice and the problem text inside it, so
  // both come out in the same language; without one, the current language is used.
  if (!locale.empty()) t = i18n::Tfunc(locale);
  return t("Cannot read {{.Path}}: {{.Problem}} at line {{.Line}}, column {{.Column}}. Going on without "
           "its settings; the file is left as it is.",
           {{"Path", terminal::Printable(file.path)},
            {"Problem", ProblemText(file.kind, t)},
            {"Line", std::to_string(file.line)},
            {"Column", std::to_string(file.column)}}) +
         "\n";
}

void MovedAsideOnStderr(const configuration::MovedAside& moved) { ToStderr(MovedAsideNotice(moved)); }

configuration::DiskPersistor::Warn WarnTo(const configuration::Environment& env,
                                          std::function<void(const std::string&)> sink) {
  // The locale is captured by value when WarnTo is called, so later changes to the environment do
  // not change the language of warnings.
  return [locale = i18n::LocaleFromEnvironment([&env](const char* name) { return env.Getenv(name); }),
          sink = std::move(sink)](const configuration::UnreadableFile& file) {
    const std::string text = UnreadableFileNotice(file, locale);
    // A sink, when given, takes the text in place of standard error.
    if (sink) return sink(text);
    ToStderr(text);
  };
}

}  // namespace sdk::plugin
