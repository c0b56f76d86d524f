// Help of the plug-in: the hidden help command in every command list, the
// leaf and group layouts, and the printer with its orderings.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/help.h"

namespace plugin::commands {

// The list with the help command appended, after doing the same for every
// sub-command list below it; an empty list stays empty.
std::vector<cli::Command> Register(std::vector<cli::Command> commands);

// A copy of the help command. The first call in the process also builds the
// layouts with the current translator and installs them and the printer in
// the framework; later calls keep that language.
cli::Command RegisterCommand();

// The layout of one command and the layout of the application or a group.
cli::HelpLayout HelpTemplate();
cli::HelpLayout SubcommandHelpTemplate();

// Categories in display order: the two preferred ones first, then by name.
std::vector<cli::CommandCategory> SortCategories(std::vector<cli::CommandCategory> categories);
// Commands by name, case folded first, then exact characters.
std::vector<const cli::Command*> SortCommands(std::vector<const cli::Command*> commands);

// The name ordering of sortCommands.
bool LexicographicLess(const std::string& a, const std::string& b);

}  // namespace plugin::commands
