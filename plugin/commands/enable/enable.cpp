/*
 * Switches a service instance to its private or public endpoint. The two exported actions differ
 * only in the EndpointSwitch they hand to one shared routine. That routine opens the input, runs
 * the confirmation step with the chosen question, traces with the chosen format and sends
 * EnableConfig with the chosen flag.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {
namespace {

// Everything that differs between the two switches. The question is a template filled with
// {{.Instance}} and {{.Cluster}}, and the trace format takes the service name, cluster and
// instance in that order.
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
  auto input = OpenAction(context, service, choice.traceEntry);
  if (!input.ok()) return input.error();
  const std::string& cluster = input->cluster;
  const std::string& instance = input->instance;
  // Confirmation precedes the trace and the request, so a refusal or any other error from it
  // returns before EnableConfig is called.
  if (sdk::Error err = ConfirmUnlessForced(*input, Question(choice.question, cluster, instance))) return err;
  sdk::trace::Logger().Printf(choice.traceFormat, service.name, cluster, instance);

  if (sdk::Error err = input->Endpoint().EnableConfig(service.name, cluster, instance, choice.privateEndpoint)) {
    return err;
  }
  input->ui.Ok();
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
