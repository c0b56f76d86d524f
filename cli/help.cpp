/*
 * Builds help subjects from a command or from a context's level, renders them with the replaceable
 * layouts in the process-wide HelpSettings, and decides when a context shows help in place of
 * running. Showing help goes from Help() to its Printer and then to a layout. The default printer
 * passes identity orderings to RenderHelp, which aligns the tab-separated columns. HelpData holds
 * pointers to Command records, so those commands must outlive it.
 */
#include "cli/help.h"

#include <cstdlib>
#include <iostream>

#include "cli/align.h"
#include "cli/app.h"
#include "cli/context.h"
#include "sdk/format/format.h"

namespace cli {
namespace {

void AddCommands(HelpData& data, const std::vector<Command>& commands) {
  // Counts hidden commands too, so the default layouts print the COMMANDS heading even when every
  // sub-command is hidden.
  data.HasCommands = !commands.empty();
  for (const Command& command : commands) {
    if (command.Hidden) continue;
    data.VisibleCommands.push_back(&command);
    CommandCategory* category = nullptr;
    // A category's position is fixed by the first visible command that names it; the empty name
    // gathers commands without a category.
    for (CommandCategory& c : data.VisibleCategories) {
      if (c.Name == command.Category) category = &c;
    }
    if (category == nullptr)
      category = &data.VisibleCategories.emplace_back(CommandCategory{command.Category, {}});
    category->Commands.push_back(&command);
  }
}

// The framework's own layouts, used until a plug-in installs its own.
sdk::Result<std::string> DefaultSubcommandLayout(const HelpData& data, const HelpFuncs& funcs) {
  std::string out = "NAME:\n   " + data.Name + " - " + data.Description + "\n\nUSAGE:\n   " + data.Name +
                    " command [command options] [arguments...]\n";
  if (data.HasCommands) {
    out += "\nCOMMANDS:\n";
    // The order comes from the printer's SortCommands; the default printer keeps the declared
    // order.
    for (const Command* command : funcs.SortCommands(data.VisibleCommands)) {
      std::string names = command->Name;
      // Only the name and aliases are listed here; the short name is left out.
      for (const std::string& alias : command->Aliases) names += ", " + alias;
      out += "   " + names + "\t" + command->Description + "\n";
    }
  }
  return out;
}

sdk::Result<std::string> DefaultAppLayout(const HelpData& data, const HelpFuncs& funcs) {
  auto text = DefaultSubcommandLayout(data, funcs);
  // An error passes through unchanged; on success a blank line follows the sub-command layout.
  if (!text.ok()) return text;
  return text.value() + "\n";
}

sdk::Result<std::string> DefaultCommandLayout(const HelpData& data, const HelpFuncs&) {
  std::string out =
      "NAME:\n   " + data.Name + " - " + data.Description + "\n\nUSAGE:\n   " + data.Usage + "\n";
  bool heading = false;
  for (const FlagPtr& flag : data.Flags) {
    if (flag->Hidden) continue;
    // The heading is written only once a visible flag is met, so a command whose flags are all
    // hidden gets no OPTIONS section.
    if (!heading) out += "\nOPTIONS:\n";
    heading = true;
    out += "   " + flag->HelpLine() + "\n";
  }
  return out;
}

HelpFuncs IdentityFuncs() {
  return HelpFuncs{[](std::vector<CommandCategory> c) { return c; },
                   [](std::vector<const Command*> c) { return c; }};
}

void PrintWithIdentity(std::ostream& out, const HelpLayout& layout, const HelpData& data) {
  RenderHelp(out, layout, data, IdentityFuncs());
}

}  // namespace

HelpSettings& Help() {
  // Built on the first call; every later call returns the same object, so replacing a member
  // changes all help shown afterwards.
  static HelpSettings settings{DefaultAppLayout, DefaultCommandLayout, DefaultSubcommandLayout,
                               PrintWithIdentity};
  return settings;
}

void RenderHelp(std::ostream& out, const HelpLayout& layout, const HelpData& data, const HelpFuncs& funcs) {
  sdk::Result<std::string> text = layout(data, funcs);
  if (!text.ok()) {
    // Either way nothing reaches out; the variable decides only whether the error also goes to
    // standard error.
    const char* debug = std::getenv("CLI_TEMPLATE_ERROR_DEBUG");
    if (debug != nullptr && *debug != '\0') {
      std::cerr << sdk::Sprintf("CLI TEMPLATE ERROR: %#v\n", text.error()) << std::flush;
    }
    return;
  }
  out << AlignColumns(text.value()) << std::flush;
}

HelpData CommandHelpData(const Command& command) {
  HelpData data;
  data.Name = command.Name;
  data.Description = command.Description;
  data.Usage = command.Usage;
  data.ArgsUsage = command.ArgsUsage;
  data.ShortName = command.ShortName;
  data.Aliases = command.Aliases;
  data.Flags = command.Flags;
  AddCommands(data, command.Subcommands);
  return data;
}

HelpData LevelHelpData(const Context& context) {
  HelpData data;
  data.Name = context.Level().Name;
  data.Description = context.Level().Description;
  if (context.Level().Flags != nullptr) data.Flags = *context.Level().Flags;
  AddCommands(data, context.Commands());
  return data;
}

bool IsHelpFlag(std::string_view name) { return name == "help" || name == "h"; }

bool ShowsHelpInstead(const Context& context) {
  if (context.ShellComplete()) return false;
  // A command without an Action shows help even without --help. Completion was already excluded
  // above.
  if (context.HasCommand() && !context.Command().Action) return true;
  return context.HelpRequested();
}

sdk::Error ShowHelpInstead(Context& context) {
  // Order matters. A running command shows its own help. At a level, the first positional word is
  // looked up as a command, and an unknown word reaches CommandNotFound or exit code 3. A group
  // given no word lists its commands. Only the top level uses the application layout.
  if (context.HasCommand()) return ShowCommandHelp(context, context.Command().Name);
  if (!context.Args().empty()) return ShowCommandHelp(context, context.Args().front());
  if (!context.Level().Path.empty()) return ShowCommandHelp(context, "");
  ShowAppHelp(context);
  return {};
}

void ShowAppHelp(Context& context) {
  const HelpSettings& help = Help();
  help.Printer(context.Out(), help.AppHelp, LevelHelpData(context));
}

sdk::Error ShowCommandHelp(Context& context, const std::string& name) {
  const HelpSettings& help = Help();
  if (name.empty()) {
    help.Printer(context.Out(), help.SubcommandHelp, LevelHelpData(context));
    return {};
  }
  // The name is looked up among the level's commands, not among the running command's
  // sub-commands.
  if (const Command* command = FindCommand(context.Commands(), name)) {
    help.Printer(context.Out(), help.CommandHelp, CommandHelpData(*command));
    return {};
  }
  if (!context.App().CommandNotFound) {
    return sdk::Error::Make<ExitError>(sdk::Sprintf("No help topic for '%v'", name), 3);
  }
  context.App().CommandNotFound(context, name);
  return {};
}

sdk::Error ShowSubcommandHelp(Context& context) { return ShowCommandHelp(context, context.Command().Name); }

}  // namespace cli
