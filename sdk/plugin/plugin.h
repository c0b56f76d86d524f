// The plug-in's half of the host protocol: the interface every plug-in
// implements and the entry that answers the host.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/plugin/metadata.h"
#include "sdk/plugin/plugin_context.h"

namespace sdk::plugin {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() = 0;
  // What a command run asks of the metadata: everything GetMetadata does,
  // except that the namespace and command lists, which a run never reads,
  // may be left out.
  virtual PluginMetadata GetMetadataForRun() { return GetMetadata(); }
  // Runs one command line; returns on success, ends the process on failure.
  virtual void Run(std::shared_ptr<PluginContext> context, std::vector<std::string> args) = 0;
};

// What StartWithArgs reaches outside the process; tests replace it.
struct Runtime {
  std::function<void(std::string_view)> writeOut;
  std::function<std::shared_ptr<PluginContext>(const std::string& pluginName)> initContext;
  std::function<void(const std::string& locale)> setLocale;
};

// Standard output, InitPluginContext and the SDK translator.
Runtime DefaultRuntime();

// The entry, with the process arguments after the program name: the single
// argument "SendMetadata" writes the metadata answer; anything else is a
// command line for the plug-in's Run.
void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args);
void StartWithArgs(Plugin& plugin, const std::vector<std::string>& args, const Runtime& runtime);

}  // namespace sdk::plugin
