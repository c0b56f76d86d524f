#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Delete(cli::Context& context, const Service& service) {
  auto action = OpenAction(context, service, ">>deleteConfig()");
  if (!action.ok()) return action.error();
  const std::string& cluster = action->cluster;
  const std::string& instance = action->instance;
  if (sdk::Error err = ConfirmUnlessForced(
          context, Question("When you run this command, the configuration for the service instance: {{.Instance}} is "
                            "deleted from cluster: {{.Cluster}}?",
                            cluster, instance))) {
    return err;
  }
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s \n", service.name, cluster, instance);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  auto reply = endpoint.DeleteConfig(service.name, cluster, instance);
  if (!reply.ok()) return reply.error();
  if (!reply->Message.empty()) {
    auto table = action->ui.MakeTable({"", ""});
    using sdk::terminal::PrintableValue;
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Message") + ":"),
                PrintableValue(GetDisplayParameter(reply->Message))});
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Level") + ":"),
                PrintableValue(GetDisplayParameter(reply->Level))});
    table->Print();
  }
  action->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
