/*
 * Runs the show command. It opens the action, traces the service, cluster and instance, fetches
 * one configuration and writes it. A reply with an empty instance name counts as not found, giving
 * null in JSON and a not-found message in text. JSON mode writes only the document, with no OK
 * line.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Show(cli::Context& context, const Service& service) {
  // The same entry in both trees.
  auto input = OpenAction(context, service, ">>getLoggingConfig()");
  if (!input.ok()) return input.error();
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s \n", service.name, input->cluster,
                              input->instance);

  auto config = input->Endpoint().ShowConfig(service.name, input->cluster, input->instance);
  if (!config.ok()) return config.error();
  // A reply without an instance name means there is none, in both forms.
  const bool found = !config->InstanceName.empty();
  if (input->output == OutputFormat::kJSON) {
    input->ui.Say(ConfigJSON(found ? &*config : nullptr));
    return {};
  }
  input->ui.Ok();
  if (found) {
    PrintConfigDetails(input->ui, *config);
  } else {
    input->ui.Say(plugin::i18n::T("No configurations were found."));
  }
  return {};
}

}  // namespace plugin::commands::actions
