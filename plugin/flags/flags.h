// Texts and flag definitions shared by the command tree and the actions,
// rendered with the translator current at the last Reload.
#pragma once

#include <string>
#include <string_view>

#include "cli/flag.h"

namespace plugin::flags {

struct SharedTexts {
  std::string AppDescription;
  // Descriptions in the required-flag messages.
  std::string ClusterDescription;
  std::string InstanceDescription;
};

struct SharedFlags {
  cli::FlagPtr Cluster;                 // required
  cli::FlagPtr InstanceLogDNA;          // required
  cli::FlagPtr InstanceSysdig;          // required
  cli::FlagPtr InstanceLogDNAOptional;  // plain framework flag
  cli::FlagPtr LogDNAKey;
  cli::FlagPtr SysdigKey;
  cli::FlagPtr PrivateEndpoint;
  cli::FlagPtr Force;  // "force, f"
  cli::FlagPtr NewInstance;
  cli::FlagPtr Host;    // hidden
  cli::FlagPtr Output;  // "output": json for scripts, text when absent
};

// Renders the texts and rebuilds the flag definitions with the current
// translator. Records built earlier keep their copies.
void Reload();

// The current rendering; the first use renders them if nothing has yet.
const SharedTexts& Texts();
const SharedFlags& Flags();

}  // namespace plugin::flags
