// Settings the host and the user pass through the environment, each read
// under its current name first and its older name second.
#pragma once

#include <string>

#include "sdk/terminal/colors.h"

namespace sdk::plugin {

struct Env {
  const char* current;
  const char* older;  // null when there is none

  // The first non-empty value; empty when every name is unset or empty.
  std::string Get() const;
};

inline constexpr Env EnvTrace{"SKYRUN_TRACE", "ZEPHRA_TRACE"};
inline constexpr Env EnvColor{terminal::kColorVariable, terminal::kOlderColorVariable};
inline constexpr Env EnvHome{"SKYRUN_HOME", "ZEPHRA_HOME"};
inline constexpr Env EnvConfigHome{"SKYRUN_CONFIG_HOME", nullptr};
inline constexpr Env EnvCLIName{"SKYRUN_CLI", "ZEPHRA_CLI"};
inline constexpr Env EnvPluginNamespace{"SKYRUN_PLUGIN_NAMESPACE", "ZEPHRA_PLUGIN_NAMESPACE"};
// Named by the host's table; nothing in this plug-in reads them.
inline constexpr Env EnvVersionCheck{"SKYRUN_VERSION_CHECK", "ZEPHRA_VERSION_CHECK"};
inline constexpr Env EnvAnalytics{"SKYRUN_ANALYTICS", "ZEPHRA_ANALYTICS"};
inline constexpr Env EnvHTTPTimeout{"SKYRUN_HTTP_TIMEOUT", "ZEPHRA_HTTP_TIMEOUT"};
inline constexpr Env EnvAPIKey{"SKYRUN_API_KEY", "ZEPHRA_API_KEY"};

}  // namespace sdk::plugin
