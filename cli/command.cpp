/*
 * Matches a typed word against commands: a command answers to its name, to its short name when
 * that is set, or to any alias, and FindCommand returns the first command in list order that
 * answers.
 */
#include "cli/command.h"

namespace cli {

std::vector<std::string> Command::Names() const {
  std::vector<std::string> names{Name};
  if (!ShortName.empty()) names.push_back(ShortName);
  names.insert(names.end(), Aliases.begin(), Aliases.end());
  return names;
}

bool Command::HasName(std::string_view word) const {
  if (word == Name || (!ShortName.empty() && word == ShortName)) return true;
  for (const std::string& alias : Aliases) {
    if (word == alias) return true;
  }
  return false;
}

const Command* FindCommand(const std::vector<Command>& list, std::string_view word) {
  for (const Command& command : list) {
    if (command.HasName(word)) return &command;
  }
  return nullptr;
}

}  // namespace cli
