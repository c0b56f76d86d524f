/*
 * Prompts through the context's terminal UI. Anything short of a resolved yes becomes the
 * translated "Operation cancelled" error, including a missing UI or a failed prompt, whose own
 * error is dropped.
 */
#include "plugin/commands/confirm.h"

#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {

sdk::Error ConfirmOperation(cli::Context& context, const std::string& question) {
  sdk::terminal::UI* ui = GetUI(context);
  bool answer = false;
  sdk::Error err = ui != nullptr ? ui->Prompt(question).Resolve(&answer) : sdk::Error::New("no terminal");
  if (!err && answer) return {};
  return sdk::Error::New(plugin::i18n::T("Operation cancelled"));
}

}  // namespace plugin::commands
