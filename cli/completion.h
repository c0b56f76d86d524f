// Completion candidates for the next word of a partial command line.
#pragma once

#include "cli/command.h"

namespace cli {

class Context;

// Prints one candidate per line: the names of the level's (or the command's)
// visible sub-commands, or, when the word before the completion marker in the
// process's argument list begins with "-", the matching flag names, and the
// choices of a text flag that the word names whole.
void PrintCompletions(const Context& context, const Command* command);

}  // namespace cli
