/*
 * Turns a cli::Command tree into the plugin's command definition: each group becomes a namespace
 * and each leaf becomes a command in a flat list. The top-level overload prepares the commands,
 * recurses from the namespace "nv" and appends the root namespace last. A group's own namespace is
 * added after those of its nested groups.
 */
#include "plugin/commands/command_metadata.h"

#include <iterator>
#include <optional>

#include "plugin/commands/usage.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {
namespace {

using plugin::i18n::T;

std::optional<std::vector<std::string>> AliasesOrNull(const std::vector<std::string>& aliases) {
  // An empty alias list becomes absent instead of an empty list.
  if (aliases.empty()) return std::nullopt;
  return aliases;
}

}  // namespace

CommandDefinition GetPluginCommandDefinition(std::vector<cli::Command> commands) {
  std::vector<cli::Command> prepared = PreparedCommands(nullptr, std::move(commands));
  CommandDefinition definition = GetPluginCommandDefinition("", prepared);
  sdk::plugin::Namespace root;
  root.Name = "nv";
  // Unlike the groups, the root keeps an empty alias list.
  root.Aliases = std::vector<std::string>{};
  root.Description =
      T("Manage logging and monitoring configurations for Tamsor Cloud Kubernetes Service clusters.");
  definition.first.push_back(std::move(root));
  return definition;
}

CommandDefinition GetPluginCommandDefinition(const std::string& namespaceName,
                                             const std::vector<cli::Command>& commands) {
  // An empty name means the top level, which is the namespace "nv".
  std::string ns = namespaceName.empty() ? "nv" : namespaceName;
  CommandDefinition definition;
  auto& [namespaces, hostCommands] = definition;
  for (const cli::Command& command : commands) {
    if (command.Subcommands.empty()) {
      // A leaf keeps the current namespace: the leaf "show" inside the group "config" becomes
      // Namespace "nv config" with Name "show".
      hostCommands.push_back(ConvertToPluginCommand(ns, command));
      continue;
    }
    std::string full = ns + " " + command.Name;
    auto [innerNamespaces, innerCommands] = GetPluginCommandDefinition(full, command.Subcommands);
    hostCommands.insert(hostCommands.end(), std::make_move_iterator(innerCommands.begin()),
                        std::make_move_iterator(innerCommands.end()));
    sdk::plugin::Namespace group;
    group.Name = full;
    group.Aliases = AliasesOrNull(command.Aliases);
    group.Description = command.Description;
    // The group is appended after its nested namespaces, so deeper groups come first in the
    // result.
    innerNamespaces.push_back(std::move(group));
    namespaces.insert(namespaces.end(), std::make_move_iterator(innerNamespaces.begin()),
                      std::make_move_iterator(innerNamespaces.end()));
  }
  return definition;
}

sdk::plugin::Command ConvertToPluginCommand(const std::string& namespaceName, const cli::Command& command) {
  std::vector<sdk::plugin::Flag> flags;
  for (const cli::FlagPtr& flag : command.Flags) {
    sdk::plugin::Flag f;
    // The raw Name is passed on, so "force, f" stays one string.
    f.Name = flag->Name;
    f.Description = flag->Usage;
    // Switches such as BoolFlag are marked as taking no value.
    f.HasValue = flag->TakesValue();
    flags.push_back(std::move(f));
  }
  // RemoveStagePrefix receives a copy holding only the category.
  cli::Command copy;  // only the category matters to the stage
  copy.Category = command.Category;
  sdk::plugin::Command result;
  result.Namespace = namespaceName;
  result.Name = command.Name;
  result.Aliases = AliasesOrNull(command.Aliases);
  result.Description = command.Description;
  result.Usage = command.Usage;
  result.Flags = std::move(flags);
  result.Stage = RemoveStagePrefix(copy);
  return result;
}

}  // namespace plugin::commands
