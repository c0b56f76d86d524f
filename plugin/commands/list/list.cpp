/*
 * Runs the list command. It opens the action without requiring an instance, traces the cluster and
 * host, fetches the cluster's configurations from the service's endpoint, and writes them. In JSON
 * mode only the document reaches standard output, with no progress line or OK. Otherwise, more
 * than one configuration becomes a table (the list is moved into it), exactly one becomes a detail
 * block, and none gives a not-found message.
 */
#include <utility>

#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error List(cli::Context& context, const Service& service) {
  auto input = OpenAction(context, service, ">>listConfig()", InstanceFlag::kNotRequired);
  if (!input.ok()) return input.error();
  // A script reads standard output whole: the document and nothing else.
  const bool json = input->output == OutputFormat::kJSON;
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("cluster=%s \n", input->cluster);
  if (!json) input->ui.Say(plugin::i18n::T("Listing configurations...\n"));
  trace.Print(input->TracedHost());

  auto configs = input->Endpoint().ListConfig(service.name, input->cluster);
  if (!configs.ok()) return configs.error();
  if (json) {
    input->ui.Say(ConfigsJSON(*configs));
    return {};
  }
  input->ui.Ok();
  if (configs->size() > 1) {
    PrintConfigTable(input->ui, std::move(configs).value());
  } else if (configs->size() == 1) {
    PrintConfigDetails(input->ui, configs->front());
  } else {
    input->ui.Say(plugin::i18n::T("No configurations were found."));
  }
  return {};
}

}  // namespace plugin::commands::actions
