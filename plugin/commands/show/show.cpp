#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/output_format.h"
#include "plugin/commands/shared/config_json.h"
#include "plugin/commands/shared/config_view.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Show(cli::Context& context, const Service& service) {
  // The same entry in both trees.
  auto action = OpenAction(context, service, ">>getLoggingConfig()");
  if (!action.ok()) return action.error();
  auto format = ReadOutputFormat(context);
  if (!format.ok()) return format.error();
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s \n", service.name, action->cluster,
                              action->instance);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  auto config = endpoint.ShowConfig(service.name, action->cluster, action->instance);
  if (!config.ok()) return config.error();
  // A reply without an instance name means there is none, in both forms.
  const bool found = !config->InstanceName.empty();
  if (*format == OutputFormat::kJSON) {
    action->ui.Say(ConfigJSON(found ? &*config : nullptr));
    return {};
  }
  action->ui.Ok();
  if (found) {
    PrintConfigDetails(action->ui, *config);
  } else {
    action->ui.Say(plugin::i18n::T("No configurations were found."));
  }
  return {};
}

}  // namespace plugin::commands::actions
