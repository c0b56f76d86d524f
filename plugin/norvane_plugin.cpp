#include "plugin/norvane_plugin.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "cli/app.h"
#include "cli/help.h"
#include "plugin/commands/command_metadata.h"
#include "plugin/commands/output.h"
#include "plugin/commands/tree.h"
#include "plugin/commands/usage.h"
#include "plugin/commands/utils.h"
#include "plugin/flags/flags.h"
#include "plugin/i18n/plugin_texts.h"
#include "plugin/settings/plugin_version.h"
#include "sdk/errors/error.h"
#include "sdk/format/split.h"
#include "sdk/format/text.h"
#include "sdk/plugin/env.h"
#include "sdk/plugin/version.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/terminal/space.h"
#include "sdk/terminal/streams.h"
#include "sdk/trace/trace.h"

namespace plugin {
namespace {

constexpr sdk::plugin::VersionType kMinCliVersion{0, 18, 2};

// The namespace's words, split at every single blank (empty parts kept),
// then the command-line words.
std::vector<std::string> FrameworkWords(const std::string& commandNamespace,
                                        const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (std::string_view part : sdk::Split(commandNamespace, ' ')) words.emplace_back(part);
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace

std::shared_ptr<sdk::plugin::PluginContext> NorvanePlugin::Context() {
  if (!context_) {
    context_ = options_.initPluginContext ? options_.initPluginContext(settings::kPluginName)
                                          : sdk::plugin::InitPluginContext(settings::kPluginName);
  }
  return context_;
}

void NorvanePlugin::Init(std::shared_ptr<sdk::plugin::PluginContext>& context) {
  if (!context) context = Context();
  // The metadata and the run share the context: its texts are chosen once.
  if (context == initialisedFor_) return;
  i18n::SetTranslatorForContext(*context);
  flags::Reload();
  initialisedFor_ = context;
}

sdk::plugin::PluginMetadata NorvanePlugin::GetMetadata() { return Metadata(true); }

sdk::plugin::PluginMetadata NorvanePlugin::GetMetadataForRun() { return Metadata(false); }

sdk::plugin::PluginMetadata NorvanePlugin::Metadata(bool withCommands) {
  std::shared_ptr<sdk::plugin::PluginContext> context;
  Init(context);
  const std::string& version = settings::PluginVersion();
  std::optional<sdk::plugin::Semver> semver = sdk::plugin::ParseSemver(version);
  if (!semver) sdk::Fatal(sdk::Sprintf("plugin version '%s' is not a valid semver", version));

  sdk::plugin::PluginMetadata metadata;
  metadata.Name = settings::kPluginName;
  metadata.Aliases = std::vector<std::string>{settings::kPluginNamespace};
  metadata.Version = {static_cast<int>(semver->Major), static_cast<int>(semver->Minor),
                      static_cast<int>(semver->Patch)};
  metadata.MinCliVersion = kMinCliVersion;
  if (withCommands) {
    auto [namespaces, commands] = commands::GetPluginCommandDefinition(commands::CommandTree());
    metadata.Namespaces = std::move(namespaces);
    metadata.Commands = std::move(commands);
  }
  metadata.SDKVersion = {};
  metadata.DelegateBashCompletion = true;
  return metadata;
}

void NorvanePlugin::Run(std::shared_ptr<sdk::plugin::PluginContext> context, std::vector<std::string> args) {
  exiting_ = false;
  // Standard output holds the JSON document and nothing else. The words are
  // read for it once, before the framework parses them; the namespace words
  // in front of them cannot change the answer.
  const bool json = commands::MayAskForJSON(args);
  // The logger has been closed by the time a handler runs, as on a normal
  // return. What the exit hook raises is its own business.
  try {
    if (!context) Init(context);
    struct CloseOnReturn {
      std::function<void()> close;
      ~CloseOnReturn() { close(); }
    } logger{SetupLogger(*context)};
    RunCommandLine(std::move(context), args, json);
  } catch (const sdk::FatalError& fatal) {
    if (exiting_) throw;
    Recover(fatal.text(), json);
  } catch (const std::exception& unexpected) {
    if (exiting_) throw;
    FailUnexpected(unexpected.what());
  } catch (...) {
    if (exiting_) throw;
    FailUnexpected("unknown exception");
  }
}

std::function<void()> NorvanePlugin::SetupLogger(sdk::plugin::PluginContext& context) {
  std::string destination = sdk::plugin::EnvTrace.Get();
  if (destination.empty()) destination = context.Trace();
  if (!destination.empty() && destination != "false")
    sdk::trace::SetLogger(sdk::trace::NewLogger(destination));
  return [] {
    std::shared_ptr<sdk::trace::Printer> logger = sdk::trace::CurrentLogger();
    if (auto* closer = dynamic_cast<sdk::trace::Closer*>(logger.get())) closer->Close();
  };
}

void NorvanePlugin::RunCommandLine(std::shared_ptr<sdk::plugin::PluginContext> context,
                                   const std::vector<std::string>& args, bool json) {
  Init(context);
  sdk::trace::Logger().Printf("running nv plugin version %s \n", settings::PluginVersion());
  // The host file's colour setting is known now; the environment's still wins.
  sdk::terminal::SetColorsOn(sdk::terminal::ColorsEnabled(context->ColorEnabled()));
  if (!options_.ui) options_.ui = sdk::terminal::NewStdUI();
  sdk::terminal::UI& ui = *options_.ui;
  std::vector<std::string> words = FrameworkWords(context->CommandNamespace(), args);
  // A completion request prints candidates only, and at once. The notice
  // would break a script's JSON on standard output; it waits for a command
  // without --output json.
  const bool completing = !args.empty() && args.back() == cli::kCompletionMarker;
  // A host file that cannot be read is told before anything else happens.
  if (!completing) {
    for (const std::string& notice : context->TakeNotices()) Err() << notice << std::flush;
  }
  if (options_.checkPluginVersion && !completing && !json) {
    options_.checkPluginVersion(*context, ui);
    for (const std::string& notice : context->TakeNotices()) Err() << notice << std::flush;
  }

  cli::App app;
  app.Name = context->CLIName() + " " + settings::kPluginNamespace;
  app.EnableBashCompletion = true;
  app.Description = flags::Texts().AppDescription;
  app.Metadata["ui"] = options_.ui;
  app.Metadata["pluginContext"] = context;
  app.CommandNotFound = [this](cli::Context& c, const std::string& word) { CommandNotFound(c, word); };
  app.OnUsageError = [](cli::Context& c, const sdk::Error& error) {
    return commands::IncorrectUsageError(c, error.Message());
  };
  app.Commands = commands::PreparedCommands(context.get(), commands::CommandTree());
  // Help the user asked for is the command's output.
  app.Writer = &Out();
  app.ErrWriter = &Err();
  app.ExitHook = [this](int code) { Exit(code); };

  sdk::Error error = app.Run(words);
  // A result that could not be written is no success.
  if (!error) {
    const std::string failure = sdk::terminal::WriteFailure(Out());
    if (failure.empty()) return;
    error = sdk::Error::New(failure);
  }
  ui.Failed(error);
  if (const auto* usage = error.As<commands::UsageError>()) {
    // With JSON asked for, standard output holds the document alone: the
    // help goes with the error.
    std::ostream& help = json ? Err() : Out();
    if (sdk::Error printing = usage->Usage(help)) ui.Failed("Error generating usage: %s", printing.Message());
    app.Exit(2);
    return;
  }
  app.Exit(1);
}

// A mistyped command word fails as a usage error does, so a script with a
// typo does not report success.
void NorvanePlugin::CommandNotFound(cli::Context& context, const std::string& word) {
  std::string line = sdk::terminal::Printable(sdk::terminal::TrimSpace(context.Name() + " " + word));
  context.Err() << sdk::Sprintf("Command not found: '%s'\n\n", line) << std::flush;
  if (sdk::Error error = cli::ShowCommandHelp(context, context.Command().Name)) {
    context.Err() << sdk::Sprintf("No help topic for '%v'\n", sdk::terminal::Printable(word)) << std::flush;
    context.App().Exit(3);
    return;
  }
  context.App().Exit(2);
}

void NorvanePlugin::Recover(const std::string& text, bool json) {
  // A fatal text that is a whole number is the exit status.
  if (std::optional<std::int64_t> status = sdk::ParseDecimal(text)) {
    Exit(static_cast<int>(*status));
    return;
  }
  // The text may carry a path or a value from outside; colours of our own stay.
  (json ? Err() : Out()) << sdk::terminal::PrintableKeepingColors(text) << "\n" << std::flush;
  Exit(1);
}

// Anything else thrown (an allocation failure, a library's exception) fails
// the command as an error would, rather than aborting the process.
void NorvanePlugin::FailUnexpected(const std::string& text) {
  if (!options_.ui) options_.ui = sdk::terminal::NewStdUI();
  options_.ui->Failed("%s", text);
  Exit(1);
}

void NorvanePlugin::Exit(int code) {
  exiting_ = true;
  if (options_.exit) {
    options_.exit(code);
    return;
  }
  cli::ExitProcess(code);
}

std::ostream& NorvanePlugin::Out() { return options_.out ? *options_.out : sdk::terminal::StdOut(); }
std::ostream& NorvanePlugin::Err() { return options_.err ? *options_.err : sdk::terminal::StdErr(); }

}  // namespace plugin
