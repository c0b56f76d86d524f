// The column aligner of help output.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Within each run of consecutive lines that hold a tab, pads the text before
// the tab with blanks to the widest such text of the run plus padding, and
// drops the tab; further tabs form further columns the same way. Lines
// without a tab are kept as they are and end a run. Width is the terminal
// columns the text takes, as the tables count them.
std::string AlignColumns(std::string_view text, std::size_t padding = 2);

}  // namespace cli
