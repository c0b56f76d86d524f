// Files written whole or not at all.
#pragma once

#include <sys/types.h>

#include <string>

namespace tools::common {

// Writes content to a temporary file beside path, syncs it and renames it over
// path (through a symlink to its target). A new file gets newFileMode; an
// existing one keeps its mode. Returns an error text, empty on success.
std::string WriteFileAtomically(const std::string& path, const std::string& content, mode_t newFileMode);

}  // namespace tools::common
