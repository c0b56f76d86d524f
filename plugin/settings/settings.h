// Plug-in settings: an environment override ("TARN_" + key), then the
// plug-in's store, then a default.
#pragma once

#include <cstdint>
#include <string>

#include "sdk/plugin/plugin_config.h"
#include "sdk/plugin/plugin_context.h"

namespace plugin::settings {

// "TARN_" + key in upper case with "-" as "_".
std::string ConfigToEnvVar(const std::string& key);
// The environment variable when set (even empty), else the store's value in
// text form, else defaultValue.
std::string GetConfigWithDefault(const std::string& key, const std::string& defaultValue,
                                 sdk::plugin::PluginConfig& pluginConfig);
// "region" with the host's targeted region as the default.
std::string GetRegion(sdk::plugin::PluginContext& context);
// Seconds from ZEPHRA_DROM_TIMEOUT; 30 when unset, empty or not an integer.
std::int64_t GetResourceTimeout();
// False when the host targets the staging API or the test environment.
bool IsProd(sdk::plugin::PluginContext& context);

}  // namespace plugin::settings
