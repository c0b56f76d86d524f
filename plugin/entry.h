// The process entry: answers "metadata" and "SendCompletion" itself and hands
// everything else to the runtime.
#pragma once

#include <ostream>

#include "plugin/norvane_plugin.h"

namespace plugin {

// Runs the process's argument list (cli::ProcessArgs(), program name first),
// rewriting it for a completion request. Returns the exit status when the
// process is not ended on the way: 1 after a fatal error or another exception
// raised outside a command run, whose text goes to options.err (standard
// error when null).
int RunEntry(std::ostream& out, NorvanePluginOptions options = {});

}  // namespace plugin
