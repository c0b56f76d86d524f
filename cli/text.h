// Small text helpers the framework shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// Leading and trailing white space removed, Unicode spaces included.
std::string_view TrimSpace(std::string_view text);
// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view text);

}  // namespace cli
