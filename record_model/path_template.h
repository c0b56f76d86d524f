// Key path templates such as /clusters/:clusterID/workers/:workerID, filled
// from a record's path variables.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace record_model {

using PathVars = std::map<std::string, std::string, std::less<>>;

struct ResolvedPath {
  std::string path;
  bool complete = true;  // every variable had a value
};

struct ResolvedPaths {
  std::vector<std::string> paths;
  bool complete = true;
};

// Replaces every "/:name" (name: characters other than "/" and "$") by "/"
// and the variable's value; an unknown variable stays as written and the
// result is marked incomplete.
ResolvedPath ResolvePath(std::string_view pathTemplate, const PathVars& vars);

}  // namespace record_model
