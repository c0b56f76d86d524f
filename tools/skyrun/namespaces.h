// Which plug-in namespace a command line names.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tools::skyrun {

struct NamespaceMatch {
  std::string path;       // the namespace's own name, e.g. "nv logging config"
  std::size_t words = 0;  // how many leading words it took
};

// The longest namespace of the plug-in's metadata whose words lead the command
// line. Each word may also be an alias of the namespace it names; the
// plug-in's own aliases count as one-word namespaces.
std::optional<NamespaceMatch> MatchNamespace(const nlohmann::json& metadata,
                                             const std::vector<std::string>& words);

}  // namespace tools::skyrun
