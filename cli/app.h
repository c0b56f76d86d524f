// The application: a named list of commands that runs one command line.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/context.h"
#include "sdk/errors/error.h"

namespace cli {

// The hidden switch whose "--" form, as the last word, asks for completion
// candidates instead of running the line.
inline constexpr const char* kCompletionFlag = "generate-bash-completion";
inline constexpr const char* kCompletionMarker = "--generate-bash-completion";

class App {
 public:
  std::string Name;
  std::string Description;
  std::vector<Command> Commands;
  // Flags of the top level, given before the command word.
  std::vector<FlagPtr> Flags;
  // Shared objects the actions reach through their context.
  std::map<std::string, std::any> Metadata;
  bool EnableBashCompletion = false;
  // Called for a word that names no command of its level; without it the
  // line fails with "No help topic for '<word>'" and exit status 3.
  std::function<void(Context&, const std::string&)> CommandNotFound;
  // Turns a refused flag (a FlagError) into the error Run returns; without it
  // the FlagError itself is returned.
  std::function<sdk::Error(Context&, const sdk::Error&)> OnUsageError;
  // Run when no command word is given; the application help by default.
  ActionFunc Action;
  // Null: standard output and standard error.
  std::ostream* Writer = nullptr;
  std::ostream* ErrWriter = nullptr;
  // Ends the process; null: ExitProcess.
  std::function<void(int)> ExitHook;

  // Runs a word list: the first word is the program name, the rest the
  // command line. Returns the action's error.
  sdk::Error Run(const std::vector<std::string>& words) const;

  std::ostream& Out() const;
  std::ostream& Err() const;
  void Exit(int code) const;
};

// Flushes the standard streams and ends the process at once, without running
// destructors or exit handlers.
[[noreturn]] void ExitProcess(int code);

// The process's own argument list (program name first). Completion reads the
// word before the marker from it, so a caller that rewrites the command line
// for completion rewrites this list.
std::vector<std::string>& ProcessArgs();

}  // namespace cli
