// What an action sees of the running command line: its flag values and
// arguments, the command, the level (application or group) it belongs to and
// the application's metadata.
#pragma once

#include <any>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/parse.h"

namespace cli {

class App;

// One level of the tree while a command line runs: the application itself or
// a group below it. A group's name is the application's name followed by the
// words of its path.
struct Level {
  std::string Name;
  std::string Description;
  const std::vector<Command>* Commands = nullptr;
  const std::vector<FlagPtr>* Flags = nullptr;
  // Command words from the application down to this level.
  std::vector<std::string> Path;
};

class Context {
 public:
  Context(const cli::App& app, const cli::Level& level, const cli::Command* command,
          const std::vector<FlagPtr>& flags, ParsedFlags parsed, bool shellComplete, const Context* parent);

  const cli::App& App() const { return *app_; }
  // The level's name ("skyrun nv" or "skyrun nv logging config").
  const std::string& Name() const { return level_->Name; }
  const cli::Level& Level() const { return *level_; }
  // The running command; a record without name at application or group level.
  const cli::Command& Command() const;
  bool HasCommand() const { return command_ != nullptr; }
  // The commands of the level.
  const std::vector<cli::Command>& Commands() const { return *level_->Commands; }
  // Command words from the application to the running command.
  std::vector<std::string> CommandPath() const;

  // Positional words.
  const std::vector<std::string>& Args() const { return parsed_.args; }
  // The last value given, else the flag's default; empty for a name the
  // command does not have.
  std::string String(std::string_view name) const;
  // Every value given, in order.
  std::vector<std::string> StringSlice(std::string_view name) const;
  bool Bool(std::string_view name) const;
  bool IsSet(std::string_view name) const;
  const std::vector<FlagPtr>& Flags() const { return *flags_; }

  // The application's metadata under key, null when absent or of another type.
  template <class T>
  const T* Metadata(const std::string& key) const {
    const std::any* value = MetadataValue(key);
    return value ? std::any_cast<T>(value) : nullptr;
  }
  const std::any* MetadataValue(const std::string& key) const;

  // "--help" or "-h" was given at this level or command.
  bool HelpRequested() const { return parsed_.helpRequested; }
  bool ShellComplete() const { return shellComplete_; }
  const Context* Parent() const { return parent_; }
  std::ostream& Out() const;
  std::ostream& Err() const;

 private:
  int FlagIndex(std::string_view name) const;

  const cli::App* app_;
  const cli::Level* level_;
  const cli::Command* command_;
  const std::vector<FlagPtr>* flags_;
  ParsedFlags parsed_;
  bool shellComplete_;
  const Context* parent_;
};

}  // namespace cli
