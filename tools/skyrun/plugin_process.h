// Finding and starting the plug-in executable.
#pragma once

#include <string>
#include <vector>

#include "tools/skyrun/host_config.h"

namespace tools::skyrun {

// SKYRUN_PLUGIN_PATH (the executable, or a directory holding "norvane-service"),
// else "norvane-service" beside skyrun's own executable.
std::string FindPlugin(const Environment& env, const std::string& selfExe);

struct Captured {
  int status = -1;    // exit status; -1 when the program could not be started
  std::string out;    // its standard output
  std::string err;    // its standard error
  std::string error;  // why it could not be started
};
// Runs program with its standard output and standard error captured.
Captured RunCaptured(const std::string& program, const std::vector<std::string>& args,
                     const Environment& env);

// Runs program on the host's own standard streams and returns its exit status
// (128 + the signal when a signal ended it), or -1 when it could not be started.
int RunAttached(const std::string& program, const std::vector<std::string>& args, const Environment& env,
                std::string* error);

}  // namespace tools::skyrun
