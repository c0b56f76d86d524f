/*
 * Reads a command's flags once into a CommandInput. The order is trace, UI check, required
 * --cluster, then --instance (required or optional), then --output, then the remaining flags. Each
 * flag is looked up by the first of its names from the shared definitions. Later steps (Endpoint,
 * TracedHost, ConfirmUnlessForced) work only from the stored members, without the cli::Context.
 */
#include "plugin/commands/command_input.h"

#include "plugin/commands/utils.h"
#include "plugin/flags/flags.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/rest/user_info.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/trace/trace.h"

namespace plugin::commands {
namespace {

// A flag's long name, as the framework looks it up.
std::string Name(const cli::FlagPtr& flag) { return flag->Names().front(); }

}  // namespace

sdk::Result<CommandInput> OpenAction(cli::Context& context, const Service& service, const char* traceEntry,
                                     InstanceFlag instance) {
  sdk::trace::Logger().Printf(traceEntry);
  sdk::terminal::UI* ui = GetUI(context);
  if (ui == nullptr) sdk::Fatal("the terminal is missing from the application's metadata");
  const flags::SharedFlags& f = flags::Flags();
  // Reading --cluster before --instance makes a missing cluster the reported usage error even when
  // the instance is missing too.
  auto cluster = GetRequiredFlagString(context, Name(f.Cluster), flags::Texts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  // ui and service are stored as references, so the input must not outlive the UI or the service
  // it was built from.
  CommandInput input{.ui = *ui,
                     .service = service,
                     .pluginContext = GetPluginContext(context),
                     .cluster = std::move(cluster).value()};
  if (instance == InstanceFlag::kRequired) {
    auto name = GetRequiredFlagString(context, Name(f.InstanceLogDNA), flags::Texts().InstanceDescription);
    if (!name.ok()) return name.error();
    input.instance = std::move(name).value();
  } else {
    // Without the requirement, the value is read from a separate optional flag definition,
    // unchecked and as typed.
    input.instance = context.String(Name(f.InstanceLogDNAOptional));
  }
  // An invalid --output is reported only after the required flags have passed.
  auto output = ReadOutputFormat(context);
  if (!output.ok()) return output.error();
  input.output = *output;
  input.newInstance = context.String(Name(f.NewInstance));
  // The service's keyFlag member picks its own key flag out of the shared set.
  input.key = context.String(Name(f.*service.keyFlag));
  input.host = context.String(Name(f.Host));
  input.force = context.Bool(Name(f.Force));
  input.privateEndpoint = context.Bool(Name(f.PrivateEndpoint));
  return input;
}

// The endpoint is built from the stored context and host, so it works after the cli::Context is
// gone.
resources::NorvaneEndpoint CommandInput::Endpoint() const { return resources::GetNorvaneEndpoint(pluginContext, host); }

std::string CommandInput::TracedHost() const { return sdk::rest::HideUserInfo(host, {host}); }

std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance) {
  using sdk::terminal::EntityNameColor;
  using sdk::terminal::PrintableValue;
  // The names come from the command line and are shown as typed, but safe.
  plugin::i18n::TemplateData data{{"Cluster", EntityNameColor(PrintableValue(cluster))},
                                  {"Instance", EntityNameColor(PrintableValue(instance))}};
  if (!newInstance.empty()) data["NewInstance"] = EntityNameColor(PrintableValue(newInstance));
  return plugin::i18n::T(id, data);
}

sdk::Error ConfirmUnlessForced(const CommandInput& input, const std::string& question) {
  if (input.force) return {};
  bool answer = false;
  // Only a successful prompt answered yes confirms; a prompt error or a no both lead to the
  // cancellation error.
  if (!input.ui.Prompt(question).Resolve(&answer) && answer) return {};
  return sdk::Error::New(plugin::i18n::T("Operation cancelled"));
}

}  // namespace plugin::commands
