// The command tree below "nv": the groups logging and monitoring, their
// sub-groups and leaves. Every leaf is registered under both groups; the
// category it gets selects its LogDNA or Sysdig texts and flags.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace plugin::commands {

// [logging, monitoring] with the hidden help command added to every list.
// Built afresh from the shared texts and flags current at the call.
std::vector<cli::Command> CLICommands();

cli::Command RegisterLoggingCommand();
cli::Command RegisterMonitoringCommand();
cli::Command RegisterConfigSubcommand(const std::string& category);
cli::Command RegisterAgentSubcommand(const std::string& category);
cli::Command RegisterEnableSubcommand(const std::string& category);
cli::Command RegisterCreateCommand(const std::string& category);
cli::Command RegisterShowCommand(const std::string& category);
cli::Command RegisterListCommand(const std::string& category);
cli::Command RegisterDeleteCommand(const std::string& category);
cli::Command RegisterReplaceCommand(const std::string& category);
cli::Command RegisterPrivateEndpointCommand(const std::string& category);
cli::Command RegisterPublicEndpointCommand(const std::string& category);
cli::Command RegisterDiscoverCommand(const std::string& category);

// True when the category is the current "Monitoring Commands" text.
bool IsMonitoringCategory(const std::string& category);

// Order of the top-level list: "help" last, the rest by name.
bool NameSorter(const cli::Command& a, const cli::Command& b);

}  // namespace plugin::commands
