#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Create(cli::Context& context, const Service& service) {
  auto action = OpenAction(context, service, ">>createConfig()");
  if (!action.ok()) return action.error();
  std::string key = KeyFlagValue(context, service);
  bool privateEndpoint = context.Bool("private-endpoint");

  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s privateEndpoint=%s \n", service.name,
               action->cluster, sdk::trace::TracedKey(key), action->instance,
               privateEndpoint ? "true" : "false");
  action->ui.Say(plugin::i18n::T("Creating configuration..."));
  trace.Print(TracedHost(context));

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.CreateConfig(service.name, action->cluster, key, action->instance, privateEndpoint)) {
    return err;
  }
  action->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
