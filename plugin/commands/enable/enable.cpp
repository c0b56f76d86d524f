#include "plugin/commands/action_support.h"
#include "plugin/commands/actions.h"
#include "plugin/commands/confirm.h"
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

sdk::Error SwitchEndpoint(cli::Context& context, const EndpointSwitch& choice) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  trace.Printf(choice.traceEntry);
  ActionContext action = StartAction(context);
  auto cluster = RequiredCluster(context);
  if (!cluster.ok()) return cluster.error();
  auto instance = RequiredInstance(context);
  if (!instance.ok()) return instance.error();
  if (!context.Bool("force")) {
    if (sdk::Error err = ConfirmOperation(context, Question(choice.question, *cluster, *instance))) return err;
  }
  trace.Printf(choice.traceFormat, action.serviceType, *cluster, *instance);

  resources::NorvaneEndpoint endpoint = Endpoint(context);
  if (sdk::Error err = endpoint.EnableConfig(action.serviceType, *cluster, *instance, choice.privateEndpoint)) {
    return err;
  }
  action.ui.Ok();
  return {};
}

}  // namespace

sdk::Error EnablePrivateEndpoint(cli::Context& context) { return SwitchEndpoint(context, kPrivate); }
sdk::Error EnablePublicEndpoint(cli::Context& context) { return SwitchEndpoint(context, kPublic); }

}  // namespace plugin::commands::actions
