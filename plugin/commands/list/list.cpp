#include <utility>

#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/output_format.h"
#include "plugin/commands/shared/config_json.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/i18n/i18n.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error List(cli::Context& context) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf(">>listConfig()");
  ActionContext action = StartAction(context);
  auto cluster = RequiredCluster(context);
  if (!cluster.ok()) return cluster.error();
  auto format = ReadOutputFormat(context);
  if (!format.ok()) return format.error();
  // A script reads standard output whole: the document and nothing else.
  const bool json = *format == OutputFormat::kJSON;
  trace.Printf("cluster=%s \n", *cluster);
  if (!json) action.ui.Say(plugin::i18n::T("Listing configurations...\n"));
  trace.Print(context.String("host"));

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  auto configs = endpoint.ListConfig(action.serviceType, *cluster);
  if (!configs.ok()) return configs.error();
  if (json) {
    action.ui.Say(ConfigsJSON(*configs));
    return {};
  }
  action.ui.Ok();
  if (configs->size() > 1) {
    PrintConfigTable(action.ui, std::move(configs).value());
  } else if (configs->size() == 1) {
    PrintConfigDetails(action.ui, configs->front());
  } else {
    action.ui.Say(plugin::i18n::T("No configurations were found."));
  }
  return {};
}

}  // namespace plugin::commands::actions
