#include "cli/completion.h"

#include <algorithm>
#include <ostream>

#include "cli/app.h"
#include "cli/context.h"
#include "sdk/format/text.h"

namespace cli {
namespace {

// The flag's name in a word of the line: "-name" or "--name", alone or
// with "=value".
bool NamesFlag(const Flag& flag, std::string_view word) {
  if (word.size() < 2 || word.front() != '-') return false;
  word.remove_prefix(word[1] == '-' ? 2 : 1);
  word = word.substr(0, word.find('='));
  return !word.empty() && flag.HasName(word);
}

bool OnCommandLine(const Flag& flag, const std::vector<std::string>& processArgs) {
  return std::any_of(processArgs.begin(), processArgs.end(),
                     [&flag](const std::string& word) { return NamesFlag(flag, word); });
}

void PrintFlagCandidates(std::ostream& out, const std::string& lastArg, const std::vector<FlagPtr>& flags,
                         const std::vector<std::string>& processArgs) {
  std::string_view current(lastArg);
  for (int i = 0; i < 2 && !current.empty() && current.front() == '-'; ++i) current.remove_prefix(1);
  bool doubleDash = lastArg.rfind("--", 0) == 0;
  for (const FlagPtr& flag : flags) {
    // Hidden switches stay out; hidden text flags are still offered.
    if (flag->Hidden && !flag->TakesValue()) continue;
    for (const std::string& name : flag->Names()) {
      if (doubleDash && sdk::CharCount(name) == 1) continue;
      if (name.rfind(current, 0) == 0 && name != current && !OnCommandLine(*flag, processArgs)) {
        out << DashedName(name) << '\n';
      }
    }
  }
}

// The choices of the text flag that flagWord names whole among flags.
void PrintValueCandidates(std::ostream& out, std::string_view flagWord, const std::vector<FlagPtr>& flags) {
  if (flagWord.find('=') != std::string_view::npos) return;
  for (const FlagPtr& flag : flags) {
    const auto* text = dynamic_cast<const StringFlag*>(flag.get());
    if (text == nullptr || !NamesFlag(*flag, flagWord)) continue;
    for (const std::string& choice : text->Choices) out << choice << '\n';
  }
}

void PrintCommandCandidates(std::ostream& out, const std::vector<Command>& commands) {
  for (const Command& command : commands) {
    if (command.Hidden) continue;
    for (const std::string& name : command.Names()) out << name << '\n';
  }
}

}  // namespace

void PrintCompletions(const Context& context, const Command* command) {
  std::ostream& out = context.Out();
  const std::vector<std::string>& processArgs = ProcessArgs();
  if (processArgs.size() > 2) {
    const std::string& lastArg = processArgs[processArgs.size() - 2];
    if (!lastArg.empty() && lastArg.front() == '-') {
      if (context.Level().Flags != nullptr)
        PrintFlagCandidates(out, lastArg, *context.Level().Flags, processArgs);
      if (command != nullptr) PrintFlagCandidates(out, lastArg, command->Flags, processArgs);
      // A whole flag name may be followed by its value: "--output " offers
      // "json" (the shell keeps those that begin with what is typed).
      if (context.Level().Flags != nullptr) PrintValueCandidates(out, lastArg, *context.Level().Flags);
      if (command != nullptr) PrintValueCandidates(out, lastArg, command->Flags);
      out << std::flush;
      return;
    }
  }
  PrintCommandCandidates(out, command != nullptr ? command->Subcommands : context.Commands());
  out << std::flush;
}

}  // namespace cli
