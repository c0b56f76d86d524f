// How list and show present configurations.
#pragma once

#include "wire/config.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

// Several configurations: one row each under the six labels.
void PrintConfigTable(sdk::terminal::UI& ui, wire::ObsConfigs configs);
// One configuration: "label:" and value lines, "-" for an empty value.
void PrintConfigDetails(sdk::terminal::UI& ui, const wire::ObsConfig& config);

}  // namespace plugin::commands
