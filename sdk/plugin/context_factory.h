// Building the plug-in context over a configuration repository; the runtime
// uses InitPluginContext (plugin_context.h), tests use this directly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sdk/authentication/token_refresh.h"
#include "sdk/configuration/environment.h"
#include "sdk/configuration/repository.h"
#include "sdk/plugin/plugin_context.h"

namespace sdk::plugin {

// Obtains a new token pair from the server at endpoint.
using TokenRefresher =
    std::function<Result<authentication::TokenPair>(const std::string& endpoint, const std::string& refreshToken)>;

// The token clients by default.
struct TokenRefreshers {
  TokenRefresher iam = [](const std::string& endpoint, const std::string& refreshToken) {
    return authentication::RefreshIAMTokenPair(endpoint, refreshToken);
  };
  TokenRefresher uaa = [](const std::string& endpoint, const std::string& refreshToken) {
    return authentication::RefreshUAATokenPair(endpoint, refreshToken);
  };
};

// Reads and writes nothing. The store lives in pluginPath/config.json. env
// must outlive the context.
std::shared_ptr<PluginContext> CreatePluginContext(std::string pluginPath,
                                                   std::shared_ptr<configuration::ReadWriter> readWriter,
                                                   const configuration::Environment& env =
                                                       configuration::ProcessEnvironment(),
                                                   TokenRefreshers refreshers = {});

}  // namespace sdk::plugin
