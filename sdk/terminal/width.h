// Display width of terminal text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sdk::terminal {

// Whether every byte is printable ASCII (0x20 to 0x7E), one column each and
// nothing to escape, as nearly every cell of a table is.
bool PrintableASCII(std::string_view text);

// The text without its colour sequences.
std::string StripColors(std::string_view text);

// Terminal columns the text occupies once colour sequences are removed: East
// Asian wide characters take two, combining marks and controls none.
std::size_t DisplayWidth(std::string_view text);

}  // namespace sdk::terminal
