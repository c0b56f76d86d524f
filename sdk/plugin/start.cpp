#include "sdk/i18n/runtime_texts.h"
#include "sdk/plugin/plugin.h"
#include "sdk/terminal/streams.h"

namespace sdk::plugin {
namespace {

// The whole answer in one write where the descriptor takes it; a write that
// fails is the entry's to report.
void WriteStdout(std::string_view text) { terminal::StdOut() << text << std::flush; }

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
