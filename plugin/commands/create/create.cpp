#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/i18n/i18n.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Create(cli::Context& context) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf(">>createConfig()");
  ActionContext action = StartAction(context);
  auto cluster = RequiredCluster(context);
  if (!cluster.ok()) return cluster.error();
  std::string key = KeyFlagValue(context, action.serviceType);
  auto instance = RequiredInstance(context);
  if (!instance.ok()) return instance.error();
  bool privateEndpoint = context.Bool("private-endpoint");
  std::string host = context.String("host");

  trace.Printf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s privateEndpoint=%s \n",
               action.serviceType, *cluster, sdk::trace::TracedKey(key), *instance,
               privateEndpoint ? "true" : "false");
  action.ui.Say(plugin::i18n::T("Creating configuration..."));
  trace.Print(host);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.CreateConfig(action.serviceType, *cluster, key, *instance, privateEndpoint)) {
    return err;
  }
  action.ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
