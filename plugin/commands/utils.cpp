/*
 * Helpers that command actions call on the framework context. They read a required flag and build
 * a usage error that carries the running command's help. They also tidy a value for display and
 * fetch the shared UI and plugin context from the application's metadata.
 */
#include "plugin/commands/utils.h"

#include "sdk/terminal/space.h"

#include <memory>

#include "cli/help.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {

using plugin::i18n::T;

sdk::Result<std::string> GetRequiredFlagString(cli::Context& context, const std::string& name,
                                               const std::string& description,
                                               const FlagDefault& defaultValue) {
  std::string value = context.String(name);
  // A non-empty value is trimmed and returned even if trimming leaves it empty; the default
  // applies only when the flag reads empty.
  if (!value.empty()) return std::string(sdk::terminal::TrimSpace(value));
  // Any string default counts, the empty one too. std::monostate and failIfAbsent both fall
  // through to the error.
  if (const std::string* text = std::get_if<std::string>(&defaultValue)) return *text;
  return IncorrectUsageError(context, T("The '--{{.FlagName}} < {{.Description}} >' flag is required.",
                                        {{"FlagName", name}, {"Description", description}}));
}

sdk::Error IncorrectUsageError(cli::Context& context, const std::string& message) {
  std::string text = T("Incorrect usage.");
  if (!message.empty()) text += " " + message;
  // The context ends with the framework's run; the help is gathered now and
  // printed when the entry asks for it.
  const std::string name = context.Command().Name;
  // With no name, or a name not found among the context's commands, LevelHelpData of the context
  // is used instead.
  const cli::Command* command = name.empty() ? nullptr : cli::FindCommand(context.Commands(), name);
  cli::HelpData data = command ? cli::CommandHelpData(*command) : cli::LevelHelpData(context);
  std::function<sdk::Error(std::ostream&)> usage = [data = std::move(data),
                                                     isCommand = command != nullptr](std::ostream& out) {
    const cli::HelpSettings& help = cli::Help();
    help.Printer(out, isCommand ? help.CommandHelp : help.SubcommandHelp, data);
    return sdk::Error();
  };
  return sdk::Error::Make<UsageError>(std::move(text), std::move(usage));
}

std::string GetDisplayParameter(std::string_view value) {
  if (value.empty()) return "-";
  std::size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  // Only spaces are trimmed here, and only leading tabs below: " \t\tx\t " becomes "\t\tx\t", then
  // "x\t".
  value = value.substr(first, value.find_last_not_of(' ') - first + 1);
  std::size_t text = value.find_first_not_of('\t');
  return text == std::string_view::npos ? "" : std::string(value.substr(text));
}

sdk::terminal::UI* GetUI(const cli::Context& context) {
  auto ui = context.Metadata<std::shared_ptr<sdk::terminal::UI>>("ui");
  // The returned pointer stays owned by the metadata's shared_ptr.
  return ui ? ui->get() : nullptr;
}

std::shared_ptr<sdk::plugin::PluginContext> GetPluginContext(const cli::Context& context) {
  auto pluginContext = context.Metadata<std::shared_ptr<sdk::plugin::PluginContext>>("pluginContext");
  return pluginContext ? *pluginContext : nullptr;
}

}  // namespace plugin::commands
