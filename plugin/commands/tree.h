// The command tree below "nv": one group per service (logging, monitoring),
// each with the same sub-groups and leaves, worded and flagged by its service.
#pragma once

#include <vector>

#include "cli/command.h"
#include "plugin/flags/service.h"

namespace plugin::commands {

using flags::Service;

// [logging, monitoring] with the hidden help command added to every list.
// Built afresh from the shared texts and flags current at the call.
std::vector<cli::Command> CommandTree();

// The group of one service.
cli::Command ServiceGroup(const Service& service);

// Order of the top-level list: "help" last, the rest by name.
bool NameSorter(const cli::Command& a, const cli::Command& b);

}  // namespace plugin::commands
