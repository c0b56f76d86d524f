#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {
namespace {

std::string ReplaceQuestion(const std::string& cluster, const std::string& instance, const std::string& newInstance,
                            const std::string& key) {
  if (!newInstance.empty()) {
    return Question(
        "When you run this command, the configuration for the service instance: {{.Instance}} will be replaced with "
        "the service instance: {{.NewInstance}} on cluster: {{.Cluster}}?",
        cluster, instance, newInstance);
  }
  if (!key.empty()) {
    return Question(
        "When you run this command, the configuration for the service instance: {{.Instance}} on cluster: "
        "{{.Cluster}} will begin to use the new ingestion key provided?",
        cluster, instance);
  }
  return Question(
      "When you run this command, the configuration for the service instance: {{.Instance}} on cluster: "
      "{{.Cluster}} will be replaced?",
      cluster, instance);
}

}  // namespace

sdk::Error Replace(cli::Context& context, const Service& service) {
  auto action = OpenAction(context, service, ">>replaceConfig()");
  if (!action.ok()) return action.error();
  const std::string& cluster = action->cluster;
  const std::string& instance = action->instance;
  std::string key = KeyFlagValue(context, service);
  std::string newInstance = context.String("new-instance");
  if (sdk::Error err = ConfirmUnlessForced(context, ReplaceQuestion(cluster, instance, newInstance, key))) return err;
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s new_instance=%s ingestionKey=%s \n",
                              service.name, cluster, instance, newInstance, sdk::trace::TracedKey(key));

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.ReplaceConfig(service.name, cluster, instance, newInstance, key)) return err;
  action->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
