#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Discover(cli::Context& context, const Service& service) {
  auto action = OpenAction(context, service, ">>discoverAgent()", InstanceFlag::kNotRequired);
  if (!action.ok()) return action.error();
  std::string instance = context.String("instance");
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("serviceType=%s, cluster=%s, instance=%s \n", service.name, action->cluster, instance);
  action->ui.Say(plugin::i18n::T("Discovering configuration..."));
  trace.Print(TracedHost(context));

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.DiscoverAgent(service.name, action->cluster, instance)) return err;
  action->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
