// White space as a typed answer or a command-line word may carry it.
#pragma once

#include <string_view>

namespace sdk::terminal {

// Leading and trailing white space removed: ASCII white space, NEL, and the
// Unicode space and separator characters (no-break space, ideographic space
// and the like). A byte that is not well-formed UTF-8 is never a space.
std::string_view TrimSpace(std::string_view text);

}  // namespace sdk::terminal
