/*
 * Builds the command tree from Service descriptions. Each service gives a top group holding config
 * and agent sub-groups, whose leaves carry that service's category, translated descriptions, flags
 * and an action bound to the service. CommandTree builds the logging and monitoring groups and
 * passes them to Register. NameSorter orders a top-level list with help last.
 */
#include "plugin/commands/tree.h"

#include "plugin/commands/actions.h"
#include "plugin/commands/help_layouts.h"
#include "plugin/flags/flags.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {
namespace {

using plugin::i18n::T;

// A group has subcommands but no action; the tree test expects every group to have none.
cli::Command Group(const char* name, const std::string& category, std::string description,
                   std::vector<cli::Command> subcommands) {
  cli::Command command;
  command.Name = name;
  command.Description = std::move(description);
  command.Category = category;
  command.Subcommands = std::move(subcommands);
  return command;
}

}  // namespace

std::vector<cli::Command> CommandTree() { return Register({ServiceGroup(flags::Logging()), ServiceGroup(flags::Monitoring())}); }

cli::Command ServiceGroup(const Service& service) {
  const flags::SharedFlags& flags = flags::Flags();
  const std::string category = T(service.category);
  // instanceFlag and keyFlag are member pointers into the shared flag set, so each service selects
  // its own instance and key flags from the same object.
  const cli::FlagPtr& instance = flags.*service.instanceFlag;
  const cli::FlagPtr& key = flags.*service.keyFlag;
  // The builder captures by reference and is used only inside this call. The Action it sets
  // captures service by reference and action by value, so the Service must outlive the returned
  // commands.
  auto leaf = [&](const char* name, const char* description, actions::Action action,
                  std::vector<cli::FlagPtr> leafFlags) {
    cli::Command command;
    command.Name = name;
    // Descriptions are translated at build time, in the locale current at the call.
    command.Description = T(description);
    command.Category = category;
    command.Action = [&service, action](cli::Context& context) { return action(context, service); };
    command.Flags = std::move(leafFlags);
    return command;
  };

  // list is built first so its alias can be set before it is moved into config.
  cli::Command list = leaf("list", service.listDescription, actions::List, {flags.Cluster, flags.Host, flags.Output});
  list.Aliases = {"ls"};
  cli::Command enable =
      Group("enable", category, T("Enable configuration for the public or private observability endpoint."),
            {leaf("private-endpoint", service.privateEndpointDescription, actions::EnablePrivateEndpoint,
                  {flags.Cluster, instance, flags.Host, flags.Force}),
             leaf("public-endpoint", service.publicEndpointDescription, actions::EnablePublicEndpoint,
                  {flags.Cluster, instance, flags.Host, flags.Force})});
  // The order of this list is the order of the subcommands: enable, create, show, list, delete,
  // replace.
  cli::Command config =
      Group("config", category, T(service.configDescription),
            {std::move(enable),
             leaf("create", service.createDescription, actions::Create,
                  {flags.Cluster, instance, key, flags.PrivateEndpoint, flags.Host}),
             leaf("show", service.showDescription, actions::Show, {flags.Cluster, instance, flags.Host, flags.Output}),
             std::move(list),
             leaf("delete", service.deleteDescription, actions::Delete,
                  {flags.Cluster, instance, flags.Host, flags.Force}),
             leaf("replace", service.replaceDescription, actions::Replace,
                  {flags.Cluster, instance, flags.Host, flags.Force, flags.NewInstance, key})});
  // Both groups take the optional LogDNA instance flag here.
  cli::Command agent = Group("agent", category, T(service.agentDescription),
                             {leaf("discover", service.discoverDescription, actions::Discover,
                                   {flags.Cluster, flags.InstanceLogDNAOptional, flags.Host})});
  return Group(service.name.c_str(), category, T(service.groupDescription), {std::move(config), std::move(agent)});
}

// help compares after every name and is never before itself, which keeps the order strict. For
// example, beta against help is true, and help against help is false. Other names compare by
// string order.
bool NameSorter(const cli::Command& a, const cli::Command& b) {
  if (a.Name == "help") return false;
  if (b.Name == "help") return true;
  return a.Name < b.Name;
}

}  // namespace plugin::commands
