// skyrun's command line: login, logout, target, and everything else routed
// to the plug-in that owns the namespace.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/skyrun/host_config.h"

namespace tools::skyrun {

// The host protocol's version; a plug-in may ask for a lowest one.
inline constexpr int kHostVersion[3] = {1, 0, 0};

// The version of the package the stand-ins come in, which --version prints.
inline constexpr const char* kPackageVersion = NV_PACKAGE_VERSION;

// args: the words after the program name; selfExe: this executable's path.
// Returns the exit status.
int RunSkyrun(const std::vector<std::string>& args, const Environment& env, const std::string& selfExe,
              std::ostream& out, std::ostream& err);

}  // namespace tools::skyrun
