/*
 * Runs the create action. It opens the shared action input, traces the parameters (the ingestion
 * key passed through TracedKey first) and announces the step. It then asks the endpoint to create
 * the configuration for the service, cluster, key, instance and endpoint choice. OK is printed
 * only when that call returns no error; any error from opening or creating is returned unchanged.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Create(cli::Context& context, const Service& service) {
  auto input = OpenAction(context, service, ">>createConfig()");
  if (!input.ok()) return input.error();
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s privateEndpoint=%s \n", service.name,
               input->cluster, sdk::trace::TracedKey(input->key), input->instance,
               input->privateEndpoint ? "true" : "false");
  input->ui.Say(plugin::i18n::T("Creating configuration..."));
  trace.Print(input->TracedHost());

  if (sdk::Error err = input->Endpoint().CreateConfig(service.name, input->cluster, input->key, input->instance,
                                                      input->privateEndpoint)) {
    return err;
  }
  input->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
