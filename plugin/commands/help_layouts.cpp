/*
 * Builds the plug-in's help. It holds the two layouts (one command, or a group or the
 * application), the orderings the printer applies to categories and commands, and the hidden help
 * command that Register appends to every non-empty command list. The first RegisterCommand call
 * installs the layouts, the printer and the application-help wrapper in the framework's help
 * settings and keeps the built command in a function-local static. Layout texts are translated
 * once, when the layouts are built, and captured by value.
 */
#include "plugin/commands/help_layouts.h"

#include <utf8proc.h>

#include <algorithm>
#include <optional>

#include "cli/context.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/i18n/runtime_texts.h"

namespace plugin::commands {
namespace {

using plugin::i18n::T;

// The categories as the English catalogue renders them at start-up.
constexpr const char* kPreferredCategories[] = {"Logging Commands", "Monitoring Commands"};

// Decodes text into code points for the name ordering. Each failed decode consumes exactly one
// byte as U+FFFD, so the loop always advances and malformed input still yields a point per bad
// byte.
std::vector<utf8proc_int32_t> CodePoints(const std::string& text) {
  std::vector<utf8proc_int32_t> points;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t n = utf8proc_iterate(bytes, left, &point);
    if (n <= 0) {  // an invalid byte counts as U+FFFD
      point = 0xFFFD;
      n = 1;
    }
    points.push_back(point);
    bytes += n;
    left -= n;
  }
  return points;
}

// With an argument, shows that command's help. At the top level (a recorded path of one entry) it
// shows the application help. Otherwise the empty name gives the enclosing group's help, which is
// what "logging config help" prints.
sdk::Error ShowHelp(cli::Context& context) {
  if (!context.Args().empty()) return cli::ShowCommandHelp(context, context.Args().front());
  // Decided by the recorded path, so the alias behaves as the name.
  if (context.CommandPath().size() == 1) {
    cli::ShowAppHelp(context);
    return {};
  }
  return cli::ShowCommandHelp(context, "");
}

// One listing row: four spaces, the name with its aliases joined by ", ", then a tab before the
// description, which the printer's column alignment relies on.
std::string CommandLine(const cli::Command& command) {
  std::string line = "    " + command.Name;
  for (const std::string& alias : command.Aliases) line += ", " + alias;
  return line + "\t " + command.Description + "\n";
}

void PrintHelp(std::ostream& out, const cli::HelpLayout& layout, const cli::HelpData& data) {
  cli::RenderHelp(out, layout, data, cli::HelpFuncs{SortCategories, SortCommands});
}

// A function-local static holds the one help command for the process; it is empty until the first
// RegisterCommand call.
std::optional<cli::Command>& KeptHelpCommand() {
  static std::optional<cli::Command> command;
  return command;
}

}  // namespace

// Compares position by position: the first position whose case-folded points differ decides by the
// folded points, otherwise the first whose exact points differ decides. "ab" against "Abc" stops
// at position 0 ('a' equals 'a' folded, 'A' 65 is below 'a' 97), so "Abc" comes first. When every
// shared position matches, the byte comparison decides, which puts a prefix first and equal
// strings as not less.
bool LexicographicLess(const std::string& a, const std::string& b) {
  std::vector<utf8proc_int32_t> left = CodePoints(a);
  std::vector<utf8proc_int32_t> right = CodePoints(b);
  std::size_t shared = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < shared; ++i) {
    utf8proc_int32_t l = utf8proc_tolower(left[i]);
    utf8proc_int32_t r = utf8proc_tolower(right[i]);
    if (l != r) return l < r;
    if (left[i] != right[i]) return left[i] < right[i];
  }
  return a < b;
}

std::vector<cli::CommandCategory> SortCategories(std::vector<cli::CommandCategory> categories) {
  std::vector<cli::CommandCategory> sorted;
  sorted.reserve(categories.size());
  // Each preferred name is moved out in the order of kPreferredCategories. Only its first match is
  // taken; a duplicate stays with the rest.
  for (const char* preferred : kPreferredCategories) {
    auto it = std::find_if(categories.begin(), categories.end(),
                           [preferred](const cli::CommandCategory& c) { return c.Name == preferred; });
    if (it != categories.end()) {
      sorted.push_back(std::move(*it));
      categories.erase(it);
    }
  }
  // A stable sort of the rest keeps equal names in their incoming order. The empty name sorts
  // first among them, since it is a prefix of every name.
  std::stable_sort(categories.begin(), categories.end(),
                   [](const cli::CommandCategory& a, const cli::CommandCategory& b) {
                     return LexicographicLess(a.Name, b.Name);
                   });
  for (cli::CommandCategory& c : categories) sorted.push_back(std::move(c));
  return sorted;
}

std::vector<const cli::Command*> SortCommands(std::vector<const cli::Command*> commands) {
  std::stable_sort(commands.begin(), commands.end(), [](const cli::Command* a, const cli::Command* b) {
    return LexicographicLess(a->Name, b->Name);
  });
  return commands;
}

cli::HelpLayout HelpTemplate() {
  std::string name = T("NAME:");
  std::string alias = T("ALIAS:");
  std::string usage = T("USAGE:");
  std::string parameters = T("PARAMETERS:");
  std::string value = T("value");
  // The lambda captures the translated headings by value, so the layout keeps the language it was
  // built in.
  return [=](const cli::HelpData& data, const cli::HelpFuncs&) -> sdk::Result<std::string> {
    std::string out = name + "\n        " + data.Name + " - " + data.Description + "\n";
    if (!data.ArgsUsage.empty()) out += "\n" + data.ArgsUsage + "\n";
    if (!data.ShortName.empty()) out += "    " + alias + "\n    " + data.ShortName + "\n";
    out += "\n" + usage + "\n        " + data.Usage + "\n    \n";
    // The heading depends on the list being non-empty, not on a flag being visible. A command
    // whose only flags are hidden gets "PARAMETERS:" followed by a blank line.
    if (!data.Flags.empty()) {
      out += parameters + "\n";
      for (const cli::FlagPtr& flag : data.Flags) {
        if (!flag->Hidden) out += "    " + flag->HelpLine(value) + "\n";
      }
      out += "\n";
    }
    return out;
  };
}

cli::HelpLayout SubcommandHelpTemplate() {
  std::string name = T("NAME:");
  std::string usage = T("USAGE:");
  std::string commands = T("COMMANDS:");
  std::string other = T("Other Commands");
  // The subject's name goes in when the help is printed.
  std::string enter = T("Enter '{{.CmdHelp}}' for more information about a command.",
                        {{"CmdHelp", "{{.Name}} help [command]"}});
  return [=](const cli::HelpData& data, const cli::HelpFuncs& funcs) -> sdk::Result<std::string> {
    std::string out = name + "\n        " + data.Name + " - " + data.Description + "\n" + usage +
                      "\n        " + data.Name + " command [arguments...] [command options]\n";
    if (data.HasCommands) {
      out += "\n" + commands + "\n";
      // Only with two or more visible categories are commands grouped under headings, and a
      // category with an empty name is headed "Other Commands". A single category gives a flat
      // sorted list followed by two line breaks.
      if (data.VisibleCategories.size() > 1) {
        for (const cli::CommandCategory& category : funcs.SortCategories(data.VisibleCategories)) {
          out += "\n" + (category.Name.empty() ? other : category.Name) + ":\n";
          for (const cli::Command* command : funcs.SortCommands(category.Commands))
            out += CommandLine(*command);
        }
        out += "\n";
      } else {
        for (const cli::Command* command : funcs.SortCommands(data.VisibleCommands))
          out += CommandLine(*command);
        out += "\n\n";
      }
      out += sdk::i18n::FillTemplate(enter, {{"Name", data.Name}}) + "\n";
    }
    return out;
  };
}

cli::Command RegisterCommand() {
  std::optional<cli::Command>& kept = KeptHelpCommand();
  // Only the first call builds and installs anything. Later calls return copies of the kept
  // command, so the settings and texts from that first call stay in place.
  if (!kept) {
    cli::HelpLayout group = SubcommandHelpTemplate();
    cli::HelpSettings& settings = cli::Help();
    // The application help is the group layout plus one more newline; any error from the layout is
    // passed on unchanged.
    settings.AppHelp = [group](const cli::HelpData& data,
                               const cli::HelpFuncs& funcs) -> sdk::Result<std::string> {
      sdk::Result<std::string> text = group(data, funcs);
      if (!text.ok()) return text;
      return text.value() + "\n";
    };
    settings.CommandHelp = HelpTemplate();
    settings.SubcommandHelp = group;
    settings.Printer = PrintHelp;

    cli::Command help;
    help.Name = "help";
    help.Aliases = {"h"};
    // Hidden, so it is left out of command listings while still answering to "help" and "h".
    help.Hidden = true;
    help.Description = T("Show help");
    help.Action = ShowHelp;
    kept = std::move(help);
  }
  return *kept;
}

std::vector<cli::Command> Register(std::vector<cli::Command> commands) {
  if (commands.empty()) return commands;
  // Sub-lists are handled before this list's help is appended, and a command without sub-commands
  // stays without a help entry. For a group holding one leaf the result is [group(leaf, help),
  // help].
  for (cli::Command& command : commands) command.Subcommands = Register(std::move(command.Subcommands));
  commands.push_back(RegisterCommand());
  return commands;
}

}  // namespace plugin::commands
