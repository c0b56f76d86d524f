#include <utility>

#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/output_format.h"
#include "plugin/commands/shared/config_json.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error List(cli::Context& context, const Service& service) {
  auto action = OpenAction(context, service, ">>listConfig()", InstanceFlag::kNotRequired);
  if (!action.ok()) return action.error();
  auto format = ReadOutputFormat(context);
  if (!format.ok()) return format.error();
  // A script reads standard output whole: the document and nothing else.
  const bool json = *format == OutputFormat::kJSON;
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf("cluster=%s \n", action->cluster);
  if (!json) action->ui.Say(plugin::i18n::T("Listing configurations...\n"));
  trace.Print(TracedHost(context));

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  auto configs = endpoint.ListConfig(service.name, action->cluster);
  if (!configs.ok()) return configs.error();
  if (json) {
    action->ui.Say(ConfigsJSON(*configs));
    return {};
  }
  action->ui.Ok();
  if (configs->size() > 1) {
    PrintConfigTable(action->ui, std::move(configs).value());
  } else if (configs->size() == 1) {
    PrintConfigDetails(action->ui, configs->front());
  } else {
    action->ui.Say(plugin::i18n::T("No configurations were found."));
  }
  return {};
}

}  // namespace plugin::commands::actions
