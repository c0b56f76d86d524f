/*
 * Runs the delete action. It opens the action input, runs the confirmation step with a question
 * naming the instance and cluster, and traces the request. It then asks the endpoint to delete the
 * configuration and prints the reply's message and level in a table when a message is present. OK
 * follows on success.
 */
#include "plugin/commands/actions.h"
#include "plugin/commands/command_input.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/trace/trace.h"

namespace plugin::commands::actions {

sdk::Error Delete(cli::Context& context, const Service& service) {
  auto input = OpenAction(context, service, ">>deleteConfig()");
  if (!input.ok()) return input.error();
  const std::string& cluster = input->cluster;
  const std::string& instance = input->instance;
  // Confirmation comes before the trace and the request, so any error it returns ends the action
  // before anything is sent.
  if (sdk::Error err = ConfirmUnlessForced(
          *input, Question("When you run this command, the configuration for the service instance: {{.Instance}} is "
                           "deleted from cluster: {{.Cluster}}?",
                           cluster, instance))) {
    return err;
  }
  sdk::trace::Logger().Printf("serviceType=%s, cluster=%s instance=%s \n", service.name, cluster, instance);

  auto reply = input->Endpoint().DeleteConfig(service.name, cluster, instance);
  if (!reply.ok()) return reply.error();
  // The two-row table with empty headers appears only when the reply carries a message. With an
  // empty message only OK is printed, and the level is not shown either.
  if (!reply->Message.empty()) {
    auto table = input->ui.MakeTable({"", ""});
    using sdk::terminal::PrintableValue;
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Message") + ":"),
                PrintableValue(GetDisplayParameter(reply->Message))});
    table->Add({sdk::terminal::EntityNameColor(plugin::i18n::T("Level") + ":"),
                PrintableValue(GetDisplayParameter(reply->Level))});
    table->Print();
  }
  input->ui.Ok();
  return {};
}

}  // namespace plugin::commands::actions
