// How list and show present configurations.
#pragma once

#include "model/config.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

// Several configurations: one row each under the six labels. The texts move
// into the table and each record is emptied once its row is made, so a long
// list is not held twice.
void PrintConfigTable(sdk::terminal::UI& ui, model::ObsConfigs configs);
// One configuration: "label:" and value lines, "-" for an empty value.
void PrintConfigDetails(sdk::terminal::UI& ui, const model::ObsConfig& config);

}  // namespace plugin::commands
