#include "plugin/entry.h"

#include "cli/app.h"
#include "plugin/settings/plugin_version.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/metadata.h"
#include "sdk/terminal/printable.h"
#include "sdk/terminal/streams.h"

namespace plugin {
namespace {

int RunUnguarded(std::ostream& out, NorvanePluginOptions options) {
  std::vector<std::string>& args = cli::ProcessArgs();
  if (args.size() > 1 && args[1] == "metadata") {
    NorvanePlugin plugin(std::move(options));
    out << sdk::plugin::NamedText(plugin.GetMetadata()) << "\n" << std::flush;
    return 0;
  }
  if (args.size() > 1 && args[1] == "SendCompletion") {
    // The framework reads the word before the marker from this very list.
    std::vector<std::string> rewritten{args[0]};
    rewritten.insert(rewritten.end(), args.begin() + 2, args.end());
    rewritten.push_back(cli::kCompletionMarker);
    args = std::move(rewritten);
  }
  settings::SetPluginVersion(settings::kPluginVersion);
  NorvanePlugin plugin(std::move(options));
  std::vector<std::string> line(args.empty() ? args.end() : args.begin() + 1, args.end());
  // The metadata's context serves the run: one context, one read of the host file.
  sdk::plugin::Runtime runtime = sdk::plugin::DefaultRuntime();
  runtime.initContext = [&plugin](const std::string& /*pluginName*/) { return plugin.Context(); };
  sdk::plugin::StartWithArgs(plugin, line, runtime);
  return 0;
}

}  // namespace

int RunEntry(std::ostream& out, NorvanePluginOptions options) {
  std::ostream& err = options.err ? *options.err : sdk::terminal::StdErr();
  try {
    const int status = RunUnguarded(out, std::move(options));
    // The metadata a host asked for and could not be given.
    if (const std::string failure = sdk::terminal::WriteFailure(out); status == 0 && !failure.empty()) {
      err << "FAILED\n" << failure << "\n\n" << std::flush;
      return 1;
    }
    return status;
  } catch (const sdk::FatalError& fatal) {
    // Raised while the metadata was gathered (the configuration loads there
    // first), outside the command's guard; the text may carry a path.
    err << sdk::terminal::PrintableKeepingColors(fatal.text()) << "\n" << std::flush;
    return 1;
  } catch (const std::exception& unexpected) {
    err << sdk::terminal::Printable(unexpected.what()) << "\n" << std::flush;
    return 1;
  } catch (...) {
    err << "unknown exception\n" << std::flush;
    return 1;
  }
}

}  // namespace plugin
