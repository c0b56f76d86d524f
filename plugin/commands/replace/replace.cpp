/*
 * Runs the replace command. It asks for confirmation unless forced, traces the request with the
 * key passed only through TracedKey, then asks the endpoint to replace the cluster's configuration
 * and reports OK.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {
namespace {

// Picks the prompt wording, and a new instance takes priority over a key. With newInstance "log-2"
// and a key both given, the first question is asked and the key goes unmentioned. With neither,
// the generic replacement question is asked.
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
  auto input = OpenAction(context, service, ">>replaceConfig()");
  if (!input.ok()) return input.error();
  const CommandInput& in = *input;
  // Confirmation comes first, so any error it returns ends the command before anything is traced
  // or sent to the service.
  if (sdk::Error err = ConfirmUnlessForced(in, ReplaceQuestion(in.cluster, in.instance, in.newInstance, in.key))) {
    return err;
  }
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s new_instance=%s ingestionKey=%s \n",
                              service.name, in.cluster, in.instance, in.newInstance, sdk::trace::TracedKey(in.key));

  // Empty newInstance or key are passed through as they are; ReplaceConfig receives all five
  // values in this order.
  if (sdk::Error err = in.Endpoint().ReplaceConfig(service.name, in.cluster, in.instance, in.newInstance, in.key)) {
    return err;
  }
  in.ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
