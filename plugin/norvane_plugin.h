// The plug-in object: reports the metadata and runs one command line under
// "nv", turning failures into the "FAILED" block and an exit status.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/context.h"
#include "sdk/plugin/plugin.h"
#include "sdk/terminal/ui.h"

namespace plugin {

struct NorvanePluginOptions {
  // Created over the standard streams by the first command run when absent.
  std::shared_ptr<sdk::terminal::UI> ui;
  // Help, completion candidates and the recovery guard's text; null: standard output.
  std::ostream* out = nullptr;
  // The unknown-command message and the entry's fatal errors; null: standard error.
  std::ostream* err = nullptr;
  // Ends the process; null: at once, through the framework's exit.
  std::function<void(int)> exit;
  // Builds the context when none is given; null: InitPluginContext.
  std::function<std::shared_ptr<sdk::plugin::PluginContext>(const std::string&)> initPluginContext;
  // Step 3 of a command run, the update check (CheckPluginVersion); nothing
  // runs until it is installed.
  std::function<void(sdk::plugin::PluginContext&, sdk::terminal::UI&)> checkPluginVersion;
};

class NorvanePlugin final : public sdk::plugin::Plugin {
 public:
  NorvanePlugin() = default;
  explicit NorvanePlugin(NorvanePluginOptions options) : options_(std::move(options)) {}

  sdk::plugin::PluginMetadata GetMetadata() override;
  // The same record without the namespaces and commands: building them costs
  // a command run more than the rest of its start-up.
  sdk::plugin::PluginMetadata GetMetadataForRun() override;
  void Run(std::shared_ptr<sdk::plugin::PluginContext> context, std::vector<std::string> args) override;

  // The one context of the process: built on first use, by the metadata or
  // the run, and handed to both.
  std::shared_ptr<sdk::plugin::PluginContext> Context();

  // The closing step of the trace logger chosen by the environment, else by
  // the context's trace setting.
  static std::function<void()> SetupLogger(sdk::plugin::PluginContext& context);

 private:
  void Init(std::shared_ptr<sdk::plugin::PluginContext>& context);
  sdk::plugin::PluginMetadata Metadata(bool withCommands);
  // json: whether the words may ask for JSON output (read once, in Run).
  void RunCommandLine(std::shared_ptr<sdk::plugin::PluginContext> context, const std::vector<std::string>& args,
                      bool json);
  void CommandNotFound(cli::Context& context, const std::string& word);
  // The text goes to standard error when the run may print JSON.
  void Recover(const std::string& text, bool json);
  void FailUnexpected(const std::string& text);
  void Exit(int code);
  std::ostream& Out();
  std::ostream& Err();

  NorvanePluginOptions options_;
  std::shared_ptr<sdk::plugin::PluginContext> context_;
  // The context whose texts and flags are in place (Init); held, so that no
  // later context can take its address.
  std::shared_ptr<sdk::plugin::PluginContext> initialisedFor_;
  // Set once the process is being ended, so the guard lets through whatever
  // a test's exit hook raises to stop the run.
  bool exiting_ = false;
};

}  // namespace plugin
