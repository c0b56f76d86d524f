// Actions whose command is not built yet. Each fails plainly so that no
// command claims success; an action moves out of this file when its command
// folder defines it.
#include "plugin/commands/actions.h"
#include "plugin/i18n/i18n.h"

namespace plugin::commands::actions {
namespace {

sdk::Error NotAvailable() { return sdk::Error::New(plugin::i18n::T("This command is not available yet.")); }

}  // namespace

sdk::Error Create(cli::Context&) { return NotAvailable(); }
sdk::Error Show(cli::Context&) { return NotAvailable(); }
sdk::Error List(cli::Context&) { return NotAvailable(); }
sdk::Error Delete(cli::Context&) { return NotAvailable(); }
sdk::Error Replace(cli::Context&) { return NotAvailable(); }
sdk::Error EnablePrivateEndpoint(cli::Context&) { return NotAvailable(); }
sdk::Error EnablePublicEndpoint(cli::Context&) { return NotAvailable(); }
sdk::Error Discover(cli::Context&) { return NotAvailable(); }

}  // namespace plugin::commands::actions
