/*
 * Answers an action's questions about the running command line. Each flag lookup goes through
 * FlagIndex to find the first declared flag with that name, then reads the parsed value slot at
 * the same index. The constructor keeps pointers to the app, level, command and flag list, so
 * those must outlive the context.
 */
#include "cli/context.h"

#include "cli/app.h"

namespace cli {

Context::Context(const cli::App& app, const cli::Level& level, const cli::Command* command,
                 const std::vector<FlagPtr>& flags, ParsedFlags parsed, bool shellComplete,
                 const Context* parent)
    : app_(&app),
      level_(&level),
      command_(command),
      flags_(&flags),
      parsed_(std::move(parsed)),
      shellComplete_(shellComplete),
      parent_(parent) {
  // Gives exactly one value slot per declared flag, so any index that FlagIndex returns reads
  // within range.
  parsed_.values.resize(flags.size());
}

const cli::Command& Context::Command() const {
  // An empty shared record lets callers at application or group level get a reference without
  // checking HasCommand first.
  static const cli::Command kNone;
  return command_ ? *command_ : kNone;
}

std::vector<std::string> Context::CommandPath() const {
  std::vector<std::string> path = level_->Path;
  if (command_) path.push_back(command_->Name);
  return path;
}

int Context::FlagIndex(std::string_view name) const {
  for (std::size_t i = 0; i < flags_->size(); ++i) {
    if ((*flags_)[i]->HasName(name)) return static_cast<int>(i);
  }
  return -1;
}

std::string Context::String(std::string_view name) const {
  int i = FlagIndex(name);
  if (i < 0) return "";
  const auto& values = parsed_.values[static_cast<std::size_t>(i)];
  // A text flag with Value "x" reads "x" when not given; given "a" and then "b", it reads "b".
  return values.empty() ? (*flags_)[static_cast<std::size_t>(i)]->DefaultValue() : values.back();
}

std::vector<std::string> Context::StringSlice(std::string_view name) const {
  int i = FlagIndex(name);
  if (i < 0) return {};
  return parsed_.values[static_cast<std::size_t>(i)];
}

bool Context::Bool(std::string_view name) const {
  int i = FlagIndex(name);
  if (i < 0) return false;
  const auto& values = parsed_.values[static_cast<std::size_t>(i)];
  // Only a last recorded "true" counts, so "--force --force=false" records ["true", "false"] and
  // reads false.
  return !values.empty() && values.back() == "true";
}

bool Context::IsSet(std::string_view name) const {
  int i = FlagIndex(name);
  return i >= 0 && !parsed_.values[static_cast<std::size_t>(i)].empty();
}

const std::any* Context::MetadataValue(const std::string& key) const {
  auto it = app_->Metadata.find(key);
  return it == app_->Metadata.end() ? nullptr : &it->second;
}

std::ostream& Context::Out() const { return app_->Out(); }
std::ostream& Context::Err() const { return app_->Err(); }

}  // namespace cli
