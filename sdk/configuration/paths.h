// Where the host keeps its configuration. Every call resolves anew.
#pragma once

#include <string>

#include "sdk/configuration/environment.h"

namespace sdk::configuration {

// SKYRUN_CONFIG_HOME as is; otherwise ".skyrun" in the home directory when it
// exists, else ".zephra" there.
std::string ConfigDir(const Environment& env = ProcessEnvironment());
std::string ConfigFilePath(const Environment& env = ProcessEnvironment());
std::string PluginRepoDir(const Environment& env = ProcessEnvironment());
std::string PluginDir(const std::string& pluginName, const Environment& env = ProcessEnvironment());
std::string CFConfigDir(const Environment& env = ProcessEnvironment());
std::string CFConfigFilePath(const Environment& env = ProcessEnvironment());
std::string UserHomeDir(const Environment& env = ProcessEnvironment());

// True when the file system reports on the path without error.
bool FileExists(const std::string& path);

std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace sdk::configuration
