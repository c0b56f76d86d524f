// Help: which words ask for it, when it is shown in place of running a
// command line and which help that is, what a help layout renders (the
// subject), the replaceable layouts and printer, and the operations that show
// help.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "sdk/errors/error.h"

namespace cli {

class Context;

struct CommandCategory {
  std::string Name;  // empty for commands without a category
  std::vector<const Command*> Commands;
};

// The subject of a help text: the application, a group or a command.
struct HelpData {
  std::string Name;
  std::string Description;
  std::string Usage;
  std::string ArgsUsage;
  std::string ShortName;
  std::vector<std::string> Aliases;
  std::vector<FlagPtr> Flags;
  // Whether the subject has sub-commands at all, hidden ones included.
  bool HasCommands = false;
  // The non-hidden commands.
  std::vector<const Command*> VisibleCommands;
  // Categories holding a non-hidden command, in order of first appearance,
  // each with its non-hidden commands.
  std::vector<CommandCategory> VisibleCategories;
};

// Orderings a printer offers to the layouts.
struct HelpFuncs {
  std::function<std::vector<CommandCategory>(std::vector<CommandCategory>)> SortCategories;
  std::function<std::vector<const Command*>(std::vector<const Command*>)> SortCommands;
};

// Renders a subject as text; a tab separates columns that the printer aligns.
using HelpLayout = std::function<sdk::Result<std::string>(const HelpData&, const HelpFuncs&)>;
// Writes a subject's help with a layout.
using HelpPrinter = std::function<void(std::ostream& out, const HelpLayout& layout, const HelpData& data)>;

// The process-wide help settings; a plug-in replaces them once at start.
struct HelpSettings {
  HelpLayout AppHelp;         // the application (help of the top level)
  HelpLayout CommandHelp;     // one command
  HelpLayout SubcommandHelp;  // the application or a group listing its commands
  HelpPrinter Printer;
};
HelpSettings& Help();

// Renders data with layout and funcs, aligns the columns and writes the text
// to out. A layout error prints nothing; with CLI_TEMPLATE_ERROR_DEBUG set it
// is reported on standard error.
void RenderHelp(std::ostream& out, const HelpLayout& layout, const HelpData& data, const HelpFuncs& funcs);

HelpData CommandHelpData(const Command& command);
HelpData LevelHelpData(const Context& context);

// "--help" and "-h" ask for help wherever flags are read, unless a declared
// flag has the name; the words after them are not read.
bool IsHelpFlag(std::string_view name);

// Whether a context shows help in place of running: --help was given, or the
// command has no action. Completion never shows help.
bool ShowsHelpInstead(const Context& context);
// The help a context shows in place of running: a command's own; at a level,
// the help topic of an unknown command word (ShowCommandHelp), else the
// application's help at the top and a group's list of commands below it.
sdk::Error ShowHelpInstead(Context& context);

// The application layout for the context's level.
void ShowAppHelp(Context& context);
// The command layout for the level's command named name; an empty name shows
// the level with the sub-command layout. An unknown name goes to the
// application's unknown-command hook, or fails with an exit code of 3.
sdk::Error ShowCommandHelp(Context& context, const std::string& name);
// The help of the running command, or of the level when none runs.
sdk::Error ShowSubcommandHelp(Context& context);

// An error that asks for a particular exit status.
class ExitError final : public sdk::ErrorValue {
 public:
  ExitError(std::string message, int code) : message_(std::move(message)), code_(code) {}
  std::string Message() const override { return message_; }
  std::string TypeName() const override { return "*cli.ExitError"; }
  int code() const { return code_; }

 private:
  std::string message_;
  int code_;
};

}  // namespace cli
