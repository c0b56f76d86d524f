/*
 * Runs agent discovery. Unlike the other actions, it opens the input with the instance flag not
 * required, so the instance may be empty in the trace and in the request. The endpoint's error is
 * returned as is; otherwise OK is printed.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Discover(cli::Context& context, const Service& service) {
  auto input = OpenAction(context, service, ">>discoverAgent()", InstanceFlag::kNotRequired);
  if (!input.ok()) return input.error();
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("serviceType=%s, cluster=%s, instance=%s \n", service.name, input->cluster, input->instance);
  input->ui.Say(plugin::i18n::T("Discovering configuration..."));
  trace.Print(input->TracedHost());

  if (sdk::Error err = input->Endpoint().DiscoverAgent(service.name, input->cluster, input->instance)) return err;
  input->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
