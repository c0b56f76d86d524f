// What the host is told of the commands: the metadata's namespaces and
// commands, made from the prepared command tree.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "sdk/plugin/metadata.h"

namespace plugin::commands {

using CommandDefinition = std::pair<std::vector<sdk::plugin::Namespace>, std::vector<sdk::plugin::Command>>;
// The metadata's namespaces (groups, innermost first, root "nv" last) and
// commands (leaves, depth first).
CommandDefinition GetPluginCommandDefinition(std::vector<cli::Command> commands);
CommandDefinition GetPluginCommandDefinition(const std::string& namespaceName,
                                             const std::vector<cli::Command>& commands);
sdk::plugin::Command ConvertToPluginCommand(const std::string& namespaceName, const cli::Command& command);

}  // namespace plugin::commands
