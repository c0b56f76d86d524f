// Building the plug-in context over a configuration repository; the runtime
// uses InitPluginContext (plugin_context.h), tests use this directly.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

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

// Notices that arise before the context exists (the host file is read on
// first use), handed out by the context's TakeNotices.
class NoticeBoard {
 public:
  void Add(std::string notice) {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> notices_;
};

// Reads and writes nothing. The store lives in pluginPath/config.json. env
// must outlive the context.
std::shared_ptr<PluginContext> CreatePluginContext(std::string pluginPath,
                                                   std::shared_ptr<configuration::ReadWriter> readWriter,
                                                   const configuration::Environment& env =
                                                       configuration::ProcessEnvironment(),
                                                   TokenRefreshers refreshers = {},
                                                   std::shared_ptr<NoticeBoard> board = nullptr);

}  // namespace sdk::plugin
