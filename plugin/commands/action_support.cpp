/*
 * Holds the steps shared by configuration actions. OpenAction traces the entry, requires the UI
 * from the metadata and reads --cluster then, when required, --instance. Question builds the
 * localised confirmation text that ConfirmUnlessForced asks unless --force is set, while Endpoint
 * and TracedHost both read --host.
 */
#include "plugin/commands/action_support.h"

#include "plugin/commands/confirm.h"
#include "plugin/commands/utils.h"
#include "plugin/flags/flags.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/rest/user_info.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/trace/trace.h"

namespace plugin::commands {

sdk::Result<Opening> OpenAction(cli::Context& context, const Service& service, const char* traceEntry,
                                InstanceFlag instance) {
  sdk::trace::Logger().Printf(traceEntry);
  sdk::terminal::UI* ui = GetUI(context);
  // A missing UI ends the process instead of returning an error, and this happens before any flag
  // is checked.
  if (ui == nullptr) sdk::Fatal("the terminal is missing from the application's metadata");
  // --cluster is read first, so when both flags are missing its error is the one reported.
  auto cluster = GetRequiredFlagString(context, "cluster", flags::Texts().ClusterDescription);
  if (!cluster.ok()) return cluster.error();
  // instance stays empty unless kRequired asks for it.
  Opening opening{*ui, service, std::move(cluster).value(), ""};
  if (instance == InstanceFlag::kRequired) {
    auto name = GetRequiredFlagString(context, "instance", flags::Texts().InstanceDescription);
    if (!name.ok()) return name.error();
    opening.instance = std::move(name).value();
  }
  return opening;
}

std::string KeyFlagValue(cli::Context& context, const Service& service) {
  // keyFlag is a pointer to member into the shared flag set, and it selects which service's key
  // flag is read.
  return context.String((flags::Flags().*service.keyFlag)->Name);
}

std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance) {
  using sdk::terminal::EntityNameColor;
  using sdk::terminal::PrintableValue;
  // The names come from the command line and are shown as typed, but safe.
  plugin::i18n::TemplateData data{{"Cluster", EntityNameColor(PrintableValue(cluster))},
                                  {"Instance", EntityNameColor(PrintableValue(instance))}};
  // NewInstance is put into the data only when it is non-empty.
  if (!newInstance.empty()) data["NewInstance"] = EntityNameColor(PrintableValue(newInstance));
  return plugin::i18n::T(id, data);
}

sdk::Error ConfirmUnlessForced(cli::Context& context, const std::string& question) {
  // --force skips the prompt entirely.
  if (context.Bool("force")) return {};
  return ConfirmOperation(context, question);
}

resources::NorvaneEndpoint Endpoint(cli::Context& context) {
  return resources::GetNorvaneEndpoint(context, context.String("host"));
}

std::string TracedHost(cli::Context& context) {
  const std::string host = context.String("host");
  return sdk::rest::HideUserInfo(host, {host});
}

}  // namespace plugin::commands
