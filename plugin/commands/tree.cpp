#include "plugin/commands/tree.h"

#include "plugin/commands/actions.h"
#include "plugin/commands/help_layouts.h"
#include "plugin/i18n/i18n.h"
#include "plugin/flags/flags.h"

namespace plugin::commands {
namespace {

using plugin::i18n::T;

cli::Command Leaf(const char* name, const std::string& category, std::string description,
                  cli::ActionFunc action) {
  cli::Command command;
  command.Name = name;
  command.Description = std::move(description);
  command.Category = category;
  command.Action = std::move(action);
  return command;
}

const cli::FlagPtr& Instance(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  return IsMonitoringCategory(category) ? flags.InstanceSysdig : flags.InstanceLogDNA;
}

const cli::FlagPtr& Key(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  return IsMonitoringCategory(category) ? flags.SysdigKey : flags.LogDNAKey;
}

}  // namespace

bool IsMonitoringCategory(const std::string& category) { return category == T("Monitoring Commands"); }

std::vector<cli::Command> CLICommands() {
  return Register({RegisterLoggingCommand(), RegisterMonitoringCommand()});
}

cli::Command RegisterLoggingCommand() {
  const std::string& category = flags::Texts().LoggingCategory;
  cli::Command command;
  command.Name = "logging";
  command.Description = T("Manage LogDNA logging configurations for a cluster.");
  command.Category = category;
  command.Subcommands = {RegisterConfigSubcommand(category), RegisterAgentSubcommand(category)};
  return command;
}

cli::Command RegisterMonitoringCommand() {
  const std::string& category = flags::Texts().MonitoringCategory;
  cli::Command command;
  command.Name = "monitoring";
  command.Description = T("Manage Sysdig monitoring configurations for a cluster.");
  command.Category = category;
  command.Subcommands = {RegisterConfigSubcommand(category), RegisterAgentSubcommand(category)};
  return command;
}

cli::Command RegisterConfigSubcommand(const std::string& category) {
  cli::Command command;
  command.Name = "config";
  command.Description = IsMonitoringCategory(category)
                            ? T("Create a Sysdig monitoring configuration for a cluster.")
                            : T("Configure logging for the specified cluster.");
  command.Category = category;
  command.Subcommands = {RegisterEnableSubcommand(category), RegisterCreateCommand(category),
                         RegisterShowCommand(category),      RegisterListCommand(category),
                         RegisterDeleteCommand(category),    RegisterReplaceCommand(category)};
  return command;
}

cli::Command RegisterAgentSubcommand(const std::string& category) {
  cli::Command command;
  command.Name = "agent";
  command.Description = IsMonitoringCategory(category) ? T("Configure monitoring for the specified agent.")
                                                       : T("Configure logging for the specified agent.");
  command.Category = category;
  command.Subcommands = {RegisterDiscoverCommand(category)};
  return command;
}

cli::Command RegisterEnableSubcommand(const std::string& category) {
  cli::Command command;
  command.Name = "enable";
  command.Description = T("Enable configuration for the public or private observability endpoint.");
  command.Category = category;
  command.Subcommands = {RegisterPrivateEndpointCommand(category), RegisterPublicEndpointCommand(category)};
  return command;
}

cli::Command RegisterCreateCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("create", category,
           IsMonitoringCategory(category) ? T("Create a Sysdig monitoring configuration for a cluster.")
                                          : T("Create a LogDNA logging configuration for a cluster."),
           actions::Create);
  command.Flags = {flags.Cluster, Instance(category), Key(category), flags.PrivateEndpoint, flags.Host};
  return command;
}

cli::Command RegisterShowCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("show", category,
           IsMonitoringCategory(category)
               ? T("Show the details of an existing Sysdig monitoring configuration for a cluster.")
               : T("Show the details of an existing LogDNA logging configuration for a cluster."),
           actions::Show);
  command.Flags = {flags.Cluster, Instance(category), flags.Host, flags.Output};
  return command;
}

cli::Command RegisterListCommand(const std::string& category) {
  cli::Command command =
      Leaf("list", category,
           IsMonitoringCategory(category) ? T("List existing Sysdig monitoring configurations for a cluster.")
                                          : T("List existing LogDNA logging configurations for a cluster."),
           actions::List);
  command.Aliases = {"ls"};
  command.Flags = {flags::Flags().Cluster, flags::Flags().Host, flags::Flags().Output};
  return command;
}

cli::Command RegisterDeleteCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("delete", category,
           IsMonitoringCategory(category) ? T("Delete a Sysdig monitoring configuration from a cluster.")
                                          : T("Delete a LogDNA logging configuration from a cluster."),
           actions::Delete);
  command.Flags = {flags.Cluster, Instance(category), flags.Host, flags.Force};
  return command;
}

cli::Command RegisterReplaceCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command = Leaf("replace", category,
                              IsMonitoringCategory(category)
                                  ? T("Replace part of the Sysdig monitoring configuration of a cluster.")
                                  : T("Replace part of the LogDNA logging configuration of a cluster."),
                              actions::Replace);
  command.Flags = {flags.Cluster, Instance(category), flags.Host,
                   flags.Force,   flags.NewInstance,  Key(category)};
  return command;
}

cli::Command RegisterPrivateEndpointCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("private-endpoint", category,
           IsMonitoringCategory(category) ? T("Use the Sysdig private endpoint for sending metrics data.")
                                          : T("Use the LogDNA private endpoint for sending log data."),
           actions::EnablePrivateEndpoint);
  command.Flags = {flags.Cluster, Instance(category), flags.Host, flags.Force};
  return command;
}

cli::Command RegisterPublicEndpointCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("public-endpoint", category,
           IsMonitoringCategory(category) ? T("Use the Sysdig public endpoint for sending metrics data.")
                                          : T("Use the LogDNA public endpoint for sending log data."),
           actions::EnablePublicEndpoint);
  command.Flags = {flags.Cluster, Instance(category), flags.Host, flags.Force};
  return command;
}

cli::Command RegisterDiscoverCommand(const std::string& category) {
  const flags::SharedFlags& flags = flags::Flags();
  cli::Command command =
      Leaf("discover", category,
           IsMonitoringCategory(category) ? T("Discover an existing Sysdig monitoring agent of a cluster.")
                                          : T("Discover an existing LogDNA logging agent of a cluster."),
           actions::Discover);
  // Both groups take the optional LogDNA instance flag here.
  command.Flags = {flags.Cluster, flags.InstanceLogDNAOptional, flags.Host};
  return command;
}

bool NameSorter(const cli::Command& a, const cli::Command& b) {
  if (a.Name == "help") return false;
  if (b.Name == "help") return true;
  return a.Name < b.Name;
}

}  // namespace plugin::commands
