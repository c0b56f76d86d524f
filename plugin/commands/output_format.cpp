#include "plugin/commands/output_format.h"

#include <string_view>

#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {
namespace {

constexpr std::string_view kFlag = "output";
constexpr std::string_view kJSON = "json";

}  // namespace

sdk::Result<OutputFormat> ReadOutputFormat(cli::Context& context) {
  if (!context.IsSet(kFlag)) return OutputFormat::kText;
  if (context.String(kFlag) == kJSON) return OutputFormat::kJSON;
  return IncorrectUsageError(context, plugin::i18n::T("The '--{{.FlagName}}' flag accepts only the value {{.Value}}.",
                                                      {{"FlagName", std::string(kFlag)}, {"Value", std::string(kJSON)}}));
}

bool MayAskForJSON(const std::vector<std::string>& words) {
  // Every spelling the framework accepts: -output or --output, the value as
  // the next word or after "=". Positions after "--" or a first positional
  // word are looked at as well, which only errs on the side of JSON.
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word.size() < 2 || word[0] != '-') continue;
    word.remove_prefix(word[1] == '-' ? 2 : 1);
    if (word.substr(0, kFlag.size()) != kFlag) continue;
    word.remove_prefix(kFlag.size());
    if (word.empty() && i + 1 < words.size() && words[i + 1] == kJSON) return true;
    if (!word.empty() && word[0] == '=' && word.substr(1) == kJSON) return true;
  }
  return false;
}

}  // namespace plugin::commands
