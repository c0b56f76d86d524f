#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/i18n/i18n.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Discover(cli::Context& context) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf(">>discoverAgent()");
  ActionContext action = StartAction(context);
  auto cluster = RequiredCluster(context);
  if (!cluster.ok()) return cluster.error();
  std::string instance = context.String("instance");
  std::string host = context.String("host");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s \n", action.serviceType, *cluster, instance);
  action.ui.Say(plugin::i18n::T("Discovering configuration..."));
  trace.Print(host);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.DiscoverAgent(action.serviceType, *cluster, instance)) return err;
  action.ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
