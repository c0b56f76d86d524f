// Cutting text at a separator, as command namespaces, flag names, help
// columns and version numbers are cut.
#pragma once

#include <string_view>
#include <vector>

namespace sdk {

// Every part between separators, empty parts included (one part for "").
std::vector<std::string_view> Split(std::string_view text, char separator);

}  // namespace sdk
