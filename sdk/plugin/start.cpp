#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "sdk/i18n/i18n.h"
#include "sdk/plugin/plugin.h"

namespace sdk::plugin {
namespace {

// The whole answer in one write where the descriptor takes it; a failed
// write is ignored, the host sees a short answer.
void WriteStdout(std::string_view text) {
  std::cout.flush();
  std::fflush(stdout);
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

Runtime DefaultRuntime() {
  return Runtime{WriteStdout, InitPluginContext, [](const std::string& locale) { i18n::SetLocale(locale); }};
}

void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args) {
  StartWithArgs(plugin, args, DefaultRuntime());
}

void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args, const Runtime& runtime) {
  bool metadataRequest = args.size() == 1 && args.front() == "SendMetadata";
  PluginMetadata metadata = metadataRequest ? plugin.GetMetadata() : plugin.GetMetadataForRun();
  if (metadataRequest) {
    metadata.SDKVersion = kSDKVersion;
    runtime.writeOut(EncodeMetadata(metadata));
    return;
  }
  std::shared_ptr<PluginContext> context = runtime.initContext(metadata.Name);
  runtime.setLocale(context->Locale());
  plugin.Run(std::move(context), args);
}

}  // namespace sdk::plugin
