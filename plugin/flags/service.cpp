/*
 * Defines the two services as function-local constants. Each holds untranslated message IDs and
 * member pointers into SharedFlags that select its instance and key flags. KeyFlagName resolves
 * such a pointer against the current Flags(), so it reads the name from the latest Reload.
 */
#include "plugin/flags/service.h"

namespace plugin::flags {

const Service& Logging() {
  // The initialisers follow Service's member order, so each text lands in the member at the same
  // position.
  static const Service service{
      "logging",
      "Logging Commands",
      "Manage LogDNA logging configurations for a cluster.",
      "Configure logging for the specified cluster.",
      "Configure logging for the specified agent.",
      "Create a LogDNA logging configuration for a cluster.",
      "Show the details of an existing LogDNA logging configuration for a cluster.",
      "List existing LogDNA logging configurations for a cluster.",
      "Delete a LogDNA logging configuration from a cluster.",
      "Replace part of the LogDNA logging configuration of a cluster.",
      "Use the LogDNA private endpoint for sending log data.",
      "Use the LogDNA public endpoint for sending log data.",
      "Discover an existing LogDNA logging agent of a cluster.",
      &SharedFlags::InstanceLogDNA,
      &SharedFlags::LogDNAKey,
  };
  return service;
}

const Service& Monitoring() {
  static const Service service{
      "monitoring",
      "Monitoring Commands",
      "Manage Sysdig monitoring configurations for a cluster.",
      // The service's own wording for its config group.
      "Create a Sysdig monitoring configuration for a cluster.",
      "Configure monitoring for the specified agent.",
      "Create a Sysdig monitoring configuration for a cluster.",
      "Show the details of an existing Sysdig monitoring configuration for a cluster.",
      "List existing Sysdig monitoring configurations for a cluster.",
      "Delete a Sysdig monitoring configuration from a cluster.",
      "Replace part of the Sysdig monitoring configuration of a cluster.",
      "Use the Sysdig private endpoint for sending metrics data.",
      "Use the Sysdig public endpoint for sending metrics data.",
      "Discover an existing Sysdig monitoring agent of a cluster.",
      &SharedFlags::InstanceSysdig,
      &SharedFlags::SysdigKey,
  };
  return service;
}

std::string_view KeyFlagName(std::string_view serviceType) {
  // Any type other than "monitoring", an empty one included, picks logging; KeyFlagName("x") gives
  // the same name as KeyFlagName("logging").
  const Service& service = serviceType == Monitoring().name ? Monitoring() : Logging();
  // Applies the member pointer to the current flags, rendering them first if nothing has been
  // rendered yet, then reads the flag's Name.
  return (Flags().*service.keyFlag)->Name;
}

}  // namespace plugin::flags
