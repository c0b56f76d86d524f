// list and show for scripts: configurations as one JSON document, the same in
// every locale.
#pragma once

#include <string>

#include "wire/config.h"

namespace plugin::commands {

// An array with one object per configuration, in the order given.
std::string ConfigsJSON(const wire::ObsConfigs& configs);
// One configuration as an object; null when there is none.
std::string ConfigJSON(const wire::ObsConfig* config);

}  // namespace plugin::commands
