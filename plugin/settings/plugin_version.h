// The plug-in's identity: name, namespace word and version.
#pragma once

#include <string>

#include "plugin/settings/build_version.h"  // kPluginVersion

namespace plugin::settings {

inline constexpr const char* kPluginName = "norvane-service";
inline constexpr const char* kPluginNamespace = "nv";

// The version the process reports; the entry sets it once, before any
// command runs.
const std::string& PluginVersion();
void SetPluginVersion(std::string version);

}  // namespace plugin::settings
