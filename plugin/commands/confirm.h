// Asking the user to confirm a change before it is sent.
#pragma once

#include <string>

#include "cli/context.h"
#include "sdk/errors/error.h"

namespace plugin::commands {

// A yes/no question whose default is no; anything but a yes (a refusal, an
// empty answer, closed input) is the error "Operation cancelled". The answer
// is trimmed first (sdk::terminal::ReadLine, spaces as sdk/terminal/space.h
// says), so " yes" and "y" followed by a full-width space are a yes.
sdk::Error ConfirmOperation(cli::Context& context, const std::string& question);

}  // namespace plugin::commands
