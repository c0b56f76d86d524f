// A command of the framework: a leaf with an action, or a group of
// sub-commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flag.h"
#include "sdk/errors/error.h"

namespace cli {

class Context;

using ActionFunc = std::function<sdk::Error(Context&)>;

struct Command {
  std::string Name;
  std::string ShortName;
  std::vector<std::string> Aliases;
  // One line, shown in command lists.
  std::string Description;
  // The usage line shown in the command's help.
  std::string Usage;
  // What follows the flags in the usage (for example "[command]").
  std::string ArgsUsage;
  std::string Category;
  std::vector<Command> Subcommands;
  std::vector<FlagPtr> Flags;
  ActionFunc Action;
  bool Hidden = false;

  // Name, short name and aliases: every word that selects the command.
  std::vector<std::string> Names() const;
  bool HasName(std::string_view word) const;
  bool IsGroup() const { return !Subcommands.empty(); }
};

// The command of list selected by word, or null.
const Command* FindCommand(const std::vector<Command>& list, std::string_view word);

}  // namespace cli
