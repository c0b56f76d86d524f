#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {
namespace {

struct EndpointSwitch {
  const char* traceEntry;
  const char* question;
  const char* traceFormat;
  bool privateEndpoint;
};

constexpr EndpointSwitch kPrivate{
    ">>enablePrivateEndpoint()",
    "Do you want to use the private endpoint for the service instance: {{.Instance}} on cluster: {{.Cluster}}?",
    "Using private-endpoint for serviceType=%s, cluster=%s instance=%s \n", true};
constexpr EndpointSwitch kPublic{
    ">>enablePublicEndpoint()",
    "Do you want to use the public endpoint for the service instance: {{.Instance}} on cluster: {{.Cluster}}?",
    "Using public-endpoint for serviceType=%s, cluster=%s instance=%s \n", false};

sdk::Error SwitchEndpoint(cli::Context& context, const Service& service, const EndpointSwitch& choice) {
  auto action = OpenAction(context, service, choice.traceEntry);
  if (!action.ok()) return action.error();
  const std::string& cluster = action->cluster;
  const std::string& instance = action->instance;
  if (sdk::Error err = ConfirmUnlessForced(context, Question(choice.question, cluster, instance))) return err;
  sdk::trace::Logger().Printf(choice.traceFormat, service.name, cluster, instance);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.EnableConfig(service.name, cluster, instance, choice.privateEndpoint)) return err;
  action->ui.Ok();
  return {};
}

}  // namespace

sdk::Error EnablePrivateEndpoint(cli::Context& context, const Service& service) {
  return SwitchEndpoint(context, service, kPrivate);
}
sdk::Error EnablePublicEndpoint(cli::Context& context, const Service& service) {
  return SwitchEndpoint(context, service, kPublic);
}

}  // namespace plugin::commands::actions
