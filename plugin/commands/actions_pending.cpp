// Actions whose command is not built yet. Each checks the command's required
// flags as every action does, then fails plainly so that no command claims
// success; an action moves out of this file when its command folder defines it.
#include "plugin/commands/actions.h"
#include "plugin/commands/flags.h"
#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "plugin/models/models.h"

namespace plugin::commands::actions {
namespace {

sdk::Error NotAvailable(cli::Context& context) {
  const models::SharedTexts& texts = models::Texts();
  for (const cli::FlagPtr& flag : context.Command().Flags) {
    const auto* required = dynamic_cast<const Require*>(flag.get());
    if (required == nullptr || !required->Required()) continue;
    std::string description = flag->Name == "cluster" ? texts.ClusterDescription : texts.InstanceDescription;
    auto value = GetRequiredFlagString(context, flag->Name, description);
    if (!value.ok()) return value.error();
  }
  return sdk::Error::New(plugin::i18n::T("This command is not available yet."));
}

}  // namespace

sdk::Error Create(cli::Context& context) { return NotAvailable(context); }
sdk::Error Show(cli::Context& context) { return NotAvailable(context); }
sdk::Error List(cli::Context& context) { return NotAvailable(context); }
sdk::Error Delete(cli::Context& context) { return NotAvailable(context); }
sdk::Error Replace(cli::Context& context) { return NotAvailable(context); }
sdk::Error EnablePrivateEndpoint(cli::Context& context) { return NotAvailable(context); }
sdk::Error EnablePublicEndpoint(cli::Context& context) { return NotAvailable(context); }
sdk::Error Discover(cli::Context& context) { return NotAvailable(context); }

}  // namespace plugin::commands::actions
