#include "plugin/commands/action_support.h"

#include "plugin/commands/utils.h"
#include "plugin/flags/flags.h"
#include "plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"

namespace plugin::commands {

ActionContext StartAction(cli::Context& context) {
  sdk::terminal::UI* ui = GetUI(context);
  if (ui == nullptr) sdk::Fatal("the terminal is missing from the application's metadata");
  return ActionContext{*ui, ServiceType(context.Command())};
}

sdk::Result<std::string> RequiredCluster(cli::Context& context) {
  return GetRequiredFlagString(context, "cluster", flags::Texts().ClusterDescription);
}

sdk::Result<std::string> RequiredInstance(cli::Context& context) {
  return GetRequiredFlagString(context, "instance", flags::Texts().InstanceDescription);
}

std::string KeyFlagValue(cli::Context& context, const std::string& serviceType) {
  return context.String(flags::KeyFlagName(serviceType));
}

std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance) {
  using sdk::terminal::EntityNameColor;
  using sdk::terminal::Printable;
  // The names come from the command line and are shown as typed, but safe.
  plugin::i18n::TemplateData data{{"Cluster", EntityNameColor(Printable(cluster))},
                                  {"Instance", EntityNameColor(Printable(instance))}};
  if (!newInstance.empty()) data["NewInstance"] = EntityNameColor(Printable(newInstance));
  return plugin::i18n::T(id, data);
}

resources::NorvaneEndpoint Endpoint(cli::Context& context) {
  return resources::GetNorvaneEndpoint(context, context.String("host"));
}

}  // namespace plugin::commands
