// Preparing the command tree: stage labels, usage lines built from the
// flags, top-level order.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "sdk/plugin/plugin_context.h"

namespace plugin::commands {

// The prepared top-level list. With a context (a command run) descriptions
// get their stage labels; without one (metadata) they do not.
std::vector<cli::Command> PreparedCommands(sdk::plugin::PluginContext* context,
                                      std::vector<cli::Command> commands);

using Decorator = std::function<void(cli::Command&, const std::vector<std::string>& path)>;
// Applies decorate to every leaf, with the words of its enclosing groups.
void DecorateCommands(std::vector<cli::Command>& commands, const std::vector<std::string>& path,
                      const Decorator& decorate);
// Writes a leaf's usage line unless it has one. Fatal for an exclusive set
// with fewer than two alternatives.
void UsageDecorator(cli::Command& command, const std::vector<std::string>& path);

// "--name PLACEHOLDER", or "--name" for a switch.
std::string FormatFlag(const cli::Flag& flag);
// Grouped flags first (by group ID), then required ones, each part by name.
void SortFlags(std::vector<cli::FlagPtr>& flags);

struct GroupedFlags {
  std::vector<std::string> keys;  // set keys, sorted
  // set key -> group ID -> the flags of that alternative
  std::map<std::string, std::map<std::string, std::vector<cli::FlagPtr>>> sets;
  std::size_t count = 0;
};
GroupedFlags ExtractGroupedFlags(const std::vector<cli::FlagPtr>& flags);

// Puts the stage label in front of the description (and drops the marker).
void AnnotateDescription(cli::Command& command);
// The stage word of a category "::word::rest", which becomes "rest"; empty
// without a marker.
std::string RemoveStagePrefix(cli::Command& command);

}  // namespace plugin::commands
