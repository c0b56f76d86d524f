// Small text helpers the framework shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Every part between separators, empty parts included (one part for "").
std::vector<std::string_view> Split(std::string_view text, char separator);
// Leading and trailing white space removed, Unicode spaces included.
std::string_view TrimSpace(std::string_view text);
// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t CharCount(std::string_view text);

}  // namespace cli
