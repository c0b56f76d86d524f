#include "cli/app.h"
#include "plugin/entry.h"
#include "plugin/flags/flags.h"
#include "plugin/resources/update_check.h"
#include "plugin/settings/plugin_version.h"
#include "sdk/plugin/version.h"
#include "sdk/terminal/streams.h"

namespace {

// Before every command: tell the user about a newer published version.
void CheckPluginVersion(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui) {
  std::optional<sdk::plugin::Semver> version = sdk::plugin::ParseSemver(plugin::settings::PluginVersion());
  if (!version) return;
  plugin::resources::CheckPluginVersion(
      context, ui,
      sdk::plugin::VersionType{static_cast<int>(version->Major), static_cast<int>(version->Minor),
                               static_cast<int>(version->Patch)});
}

}  // namespace

int main(int argc, char** argv) {
  cli::ProcessArgs().assign(argv, argv + argc);
  // The shared texts as the start-up (English) translator renders them.
  plugin::flags::Reload();
  plugin::NorvanePluginOptions options;
  options.checkPluginVersion = CheckPluginVersion;
  // RunEntry reports fatal errors itself, escaped, outside the command's guard too.
  return plugin::RunEntry(sdk::terminal::StdOut(), std::move(options));
}
