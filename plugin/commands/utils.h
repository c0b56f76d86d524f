// Small utilities every command action uses: required flags, usage errors,
// display values, and the shared objects of the framework context.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "cli/context.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

// An error whose Usage prints the help that explains the correct usage; the
// entry prints it after the message and ends with status 2.
class UsageError final : public sdk::ErrorValue {
 public:
  UsageError(std::string message, std::function<sdk::Error(std::ostream& out)> usage)
      : message_(std::move(message)), Usage(std::move(usage)) {}

  std::string Message() const override { return message_; }
  std::string TypeName() const override { return "*commands.UsageError"; }

 private:
  std::string message_;

 public:
  // Prints the help of the command that was misused.
  std::function<sdk::Error(std::ostream& out)> Usage;
};

// Passed as the default of GetRequiredFlagString: the same as no default.
struct failIfAbsent {};
using FlagDefault = std::variant<std::monostate, failIfAbsent, std::string>;

// The flag's value with surrounding white space removed; when it is empty,
// the default, or a usage error naming the flag and its description.
sdk::Result<std::string> GetRequiredFlagString(cli::Context& context, const std::string& name,
                                               const std::string& description,
                                               const FlagDefault& defaultValue = {});

// "Incorrect usage." and the message, with the running command's help as usage.
sdk::Error IncorrectUsageError(cli::Context& context, const std::string& message);

// "-" for the empty text; otherwise without surrounding blanks and leading tabs.
std::string GetDisplayParameter(std::string_view value);

// The shared objects the entry puts into the application's metadata; null
// when absent.
sdk::terminal::UI* GetUI(const cli::Context& context);
std::shared_ptr<sdk::plugin::PluginContext> GetPluginContext(const cli::Context& context);

}  // namespace plugin::commands
