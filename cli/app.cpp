/*
 * Runs one command line over a tree of levels and commands. Run drops the program name, strips a
 * trailing completion marker when completion is enabled, and starts RunLevel at the top level.
 * Each level parses its flags, builds a Context, and hands the first remaining word with the words
 * after it to RunCommand. A group command becomes a nested Level and recurses; a leaf parses its
 * own flags and either prints completions, reports a usage error, shows help or runs its action.
 * Every context has the enclosing level's context as its parent.
 */
#include "cli/app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/completion.h"
#include "cli/help.h"

namespace cli {
namespace {

// A function-local static gives a level without flags a reference that stays valid for the whole
// process.
const std::vector<FlagPtr>& NoFlags() {
  static const std::vector<FlagPtr> kNone;
  return kNone;
}

sdk::Error UsageError(const App& app, Context& context, const sdk::Error& error) {
  return app.OnUsageError ? app.OnUsageError(context, error) : error;
}

sdk::Error RunLevel(const App& app, const Level& level, const std::vector<std::string>& words,
                    bool shellComplete, const Context* parent);

sdk::Error RunCommand(const App& app, const Level& level, const Command& command,
                      const std::vector<std::string>& words, bool shellComplete, const Context* parent) {
  // For group "db" under "tool", the nested level is named "tool db" and its Path gains "db". It
  // points at the command's own subcommands and flags, which must outlive the run.
  if (command.IsGroup()) {
    Level group;
    group.Name = level.Name + " " + command.Name;
    group.Description = command.Description;
    group.Commands = &command.Subcommands;
    group.Flags = &command.Flags;
    group.Path = level.Path;
    group.Path.push_back(command.Name);
    return RunLevel(app, group, words, shellComplete, parent);
  }
  sdk::Result<ParsedFlags> parsed = ParseFlags(command.Flags, words, true);
  // Completion works on partial lines, so a refused flag does not stop it.
  ParsedFlags values = parsed.ok() ? std::move(parsed.value()) : ParsedFlags{};
  Context context(app, level, &command, command.Flags, std::move(values), shellComplete, parent);
  if (shellComplete) {
    // Candidates are printed before the parse error is looked at, so a completion request never
    // returns a usage error.
    PrintCompletions(context, &command);
    return {};
  }
  if (!parsed.ok()) return UsageError(app, context, parsed.error());
  // A help request wins over the action, and is checked only after flags parsed without error.
  if (ShowsHelpInstead(context)) return ShowHelpInstead(context);
  return command.Action(context);
}

sdk::Error RunLevel(const App& app, const Level& level, const std::vector<std::string>& words,
                    bool shellComplete, const Context* parent) {
  const std::vector<FlagPtr>& flags = level.Flags ? *level.Flags : NoFlags();
  sdk::Result<ParsedFlags> parsed = ParseFlags(flags, words, false);
  ParsedFlags values = parsed.ok() ? std::move(parsed.value()) : ParsedFlags{};
  Context context(app, level, nullptr, flags, std::move(values), shellComplete, parent);
  if (!parsed.ok()) {
    // When completing, a flag the level refuses still produces candidates, but for the level alone
    // since no command can be found.
    if (shellComplete) {
      PrintCompletions(context, nullptr);
      return {};
    }
    return UsageError(app, context, parsed.error());
  }
  if (ShowsHelpInstead(context)) return ShowHelpInstead(context);

  const std::vector<std::string>& args = context.Args();
  // The level's remaining first word picks the command. The words after it go down, with this
  // level's context as their parent.
  const Command* command = args.empty() ? nullptr : FindCommand(*level.Commands, args.front());
  if (command != nullptr) {
    std::vector<std::string> rest(args.begin() + 1, args.end());
    return RunCommand(app, level, *command, rest, shellComplete, &context);
  }
  if (shellComplete) {
    PrintCompletions(context, nullptr);
    return {};
  }
  // The application action runs only when the top level has no words left. A group level with no
  // words shows its own help.
  if (args.empty() && level.Path.empty() && app.Action) return app.Action(context);
  // No command word, or one the level does not know.
  return ShowHelpInstead(context);
}

}  // namespace

sdk::Error App::Run(const std::vector<std::string>& words) const {
  std::vector<std::string> line;
  // words[0] is the program name and is dropped. An empty list gives an empty line.
  if (!words.empty()) line.assign(words.begin() + 1, words.end());
  bool shellComplete = false;
  // The marker is taken out only when it is the last word and completion is enabled. Otherwise it
  // stays on the line and is parsed like any other flag.
  if (EnableBashCompletion && !line.empty() && line.back() == kCompletionMarker) {
    shellComplete = true;
    line.pop_back();
  }
  Level top;
  top.Name = Name;
  top.Description = Description;
  top.Commands = &Commands;
  top.Flags = &Flags;
  return RunLevel(*this, top, line, shellComplete, nullptr);
}

std::ostream& App::Out() const { return Writer ? *Writer : std::cout; }
std::ostream& App::Err() const { return ErrWriter ? *ErrWriter : std::cerr; }

void App::Exit(int code) const {
  if (ExitHook) {
    ExitHook(code);
    return;
  }
  // Without a hook, the process ends immediately.
  ExitProcess(code);
}

void ExitProcess(int code) {
  // std::_Exit skips destructors and exit handlers, and C stdio streams need not be flushed. That
  // is why the C++ streams and every C stream are flushed first.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(code);
}

std::vector<std::string>& ProcessArgs() {
  static std::vector<std::string> args;
  return args;
}

}  // namespace cli
