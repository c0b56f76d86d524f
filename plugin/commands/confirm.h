// Asking the user to confirm a change before it is sent.
#pragma once

#include <string>

#include "cli/context.h"
#include "sdk/errors/error.h"

namespace plugin::commands {

// A yes/no question whose default is no; anything but a yes (a refusal, an
// empty answer, closed input) is the error "Operation cancelled".
sdk::Error ConfirmOperation(cli::Context& context, const std::string& question);

}  // namespace plugin::commands
