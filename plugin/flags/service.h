// What tells logging from monitoring: the service a group manages, with its
// names, texts and the flags that differ. The command tree is built from the
// two values, and every action runs with the service of its group.
#pragma once

#include <string>
#include <string_view>

#include "cli/flag.h"
#include "plugin/flags/flags.h"

namespace plugin::flags {

struct Service {
  // The group's name, and the service type sent to the configuration service.
  std::string name;
  // Message ids, translated when the tree is built.
  const char* category;
  const char* groupDescription;
  const char* configDescription;
  const char* agentDescription;
  const char* createDescription;
  const char* showDescription;
  const char* listDescription;
  const char* deleteDescription;
  const char* replaceDescription;
  const char* privateEndpointDescription;
  const char* publicEndpointDescription;
  const char* discoverDescription;
  // The required instance flag and the agent key's flag, among the shared flags.
  cli::FlagPtr SharedFlags::*instanceFlag;
  cli::FlagPtr SharedFlags::*keyFlag;
};

const Service& Logging();
const Service& Monitoring();

// The flag that carries the agent key for a service type: monitoring's, or
// logging's for any other.
std::string_view KeyFlagName(std::string_view serviceType);

}  // namespace plugin::flags
