#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/confirm.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Delete(cli::Context& context) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf(">>deleteConfig()");
  ActionContext action = StartAction(context);
  auto cluster = RequiredCluster(context);
  if (!cluster.ok()) return cluster.error();
  auto instance = RequiredInstance(context);
  if (!instance.ok()) return instance.error();
  if (!context.Bool("force")) {
    std::string question = Question(
        "When you run this command, the configuration for the service instance: {{.Instance}} is deleted from "
        "cluster: {{.Cluster}}?",
        *cluster, *instance);
    if (sdk::Error err = ConfirmOperation(context, question)) return err;
  }
  trace.Printf("serviceType=%s, cluster=%s instance=%s \n", action.serviceType, *cluster, *instance);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  auto reply = endpoint.DeleteConfig(action.serviceType, *cluster, *instance);
  if (!reply.ok()) return reply.error();
  if (!reply->Message.empty()) {
    auto table = action.ui.MakeTable({"", ""});
    using sdk::terminal::Printable;
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Message") + ":"),
                Printable(GetDisplayParameter(reply->Message))});
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Level") + ":"),
                Printable(GetDisplayParameter(reply->Level))});
    table->Print();
  }
  action.ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
