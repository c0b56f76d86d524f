/*
 * Builds the usage lines and stage labels of the command tree before help is shown.
 * PreparedCommands labels every node when given a context. It then has DecorateCommands pass each
 * leaf and its enclosing group names to UsageDecorator, and last sorts the top level.
 * UsageDecorator relies on SortFlags putting grouped flags first, so the count from
 * ExtractGroupedFlags splits them from the ungrouped ones.
 */
#include "plugin/commands/usage.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>

#include "plugin/flags/flag_types.h"
#include "plugin/commands/tree.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/errors/error.h"
#include "sdk/format/format.h"
#include "sdk/format/text.h"
#include "sdk/terminal/colors.h"

namespace plugin::commands {
namespace {

using flags::UsageAttributes;
using flags::UsageOf;
using plugin::i18n::T;

// Required shows bare, optional in brackets, and repeatable adds " ...". Required and repeatable
// gives, for example, "--tag TAG [--tag TAG ...]".
std::string FlagElement(const cli::Flag& flag) {
  std::string f = FormatFlag(flag);
  const UsageAttributes& attributes = UsageOf(flag);
  const bool repeated = attributes.Repeat;
  const bool required = attributes.Require;
  if (repeated && required) return sdk::Sprintf("%s [%s ...]", f, f);
  if (repeated) return sdk::Sprintf("[%s ...]", f);
  if (required) return f;
  return sdk::Sprintf("[%s]", f);
}

// Only the deprecated label is colored, and only while terminal colors are on.
std::string StageLabel(const std::string& stage) {
  if (stage == "beta") return "[" + T("Beta") + "] ";
  if (stage == "experimental") return "[" + T("Experimental") + "] ";
  if (stage == "deprecated") {
    std::string label = "[" + T("Deprecated") + "] ";
    return sdk::terminal::ColorsOn() ? "\x1b[33m" + label + "\x1b[0m" : label;
  }
  return "";
}

void AnnotateTree(std::vector<cli::Command>& commands) {
  for (cli::Command& command : commands) {
    AnnotateTree(command.Subcommands);
    AnnotateDescription(command);
  }
}

}  // namespace

std::vector<cli::Command> PreparedCommands(sdk::plugin::PluginContext* context,
                                      std::vector<cli::Command> commands) {
  if (context != nullptr) AnnotateTree(commands);
  DecorateCommands(commands, {}, UsageDecorator);
  // Only the top level is sorted; subcommands keep their order.
  std::stable_sort(commands.begin(), commands.end(), NameSorter);
  return commands;
}

void DecorateCommands(std::vector<cli::Command>& commands, const std::vector<std::string>& path,
                      const Decorator& decorate) {
  for (cli::Command& command : commands) {
    // A group gets no decoration itself; it only adds its name to its children's path, so "create"
    // under "logging" > "config" gets {"logging", "config"}.
    if (command.Subcommands.empty()) {
      decorate(command, path);
      continue;
    }
    std::vector<std::string> inner = path;
    inner.push_back(command.Name);
    DecorateCommands(command.Subcommands, inner, decorate);
  }
}

void UsageDecorator(cli::Command& command, const std::vector<std::string>& path) {
  // An existing usage line wins and also skips the exclusive-set check.
  if (!command.Usage.empty()) return;
  std::string usage = "skyrun nv";
  if (!path.empty()) usage += " " + sdk::Join(path, " ");
  usage += " " + command.Name;

  // visible holds copies of the pointers, so command.Flags keeps its own order.
  std::vector<cli::FlagPtr> visible;
  for (const cli::FlagPtr& flag : command.Flags) {
    if (!flag->Hidden) visible.push_back(flag);
  }
  SortFlags(visible);
  GroupedFlags grouped = ExtractGroupedFlags(visible);
  // The first count entries are the grouped flags, so this loop visits only the ungrouped ones.
  for (std::size_t i = grouped.count; i < visible.size(); ++i) usage += " " + FlagElement(*visible[i]);

  for (const std::string& key : grouped.keys) {
    std::vector<std::string> alternatives;
    // Each group ID of the set is one alternative. It is rendered with FormatFlag, so it has no
    // brackets or repeat marks, and its flags are sorted by their text.
    for (const auto& [group, flags] : grouped.sets[key]) {
      std::vector<std::string> rendered;
      for (const cli::FlagPtr& flag : flags) rendered.push_back(FormatFlag(*flag));
      std::sort(rendered.begin(), rendered.end());
      alternatives.push_back(sdk::Join(rendered, " "));
    }
    std::sort(alternatives.begin(), alternatives.end());
    std::string set = " (" + sdk::Join(alternatives, " | ") + ")";
    if (alternatives.size() < 2)
      sdk::Fatal("Exclusive flag group must have at least two distinct groups: " + set);
    usage += set;
  }
  command.Usage = std::move(usage);
}

std::string FormatFlag(const cli::Flag& flag) {
  // Only the text before the first comma counts, so "force, f" gives "--force". A one-letter name
  // gets one dash.
  std::string name = flag.Name.substr(0, flag.Name.find(','));
  std::string dashed = (name.size() == 1 ? "-" : "--") + name;
  if (!flag.TakesValue()) return dashed;
  if (const std::string& target = UsageOf(flag).TargetName; !target.empty()) return dashed + " " + target;
  // Without a target name the placeholder is the last hyphen-separated word in upper case:
  // "logdna-ingestion-key" gives "KEY".
  std::string placeholder = name.substr(name.rfind('-') == std::string::npos ? 0 : name.rfind('-') + 1);
  for (char& c : placeholder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return dashed + " " + placeholder;
}

void SortFlags(std::vector<cli::FlagPtr>& flags) {
  // The attributes are read once per flag, not once per comparison.
  struct Entry {
    cli::FlagPtr flag;
    bool required;
    std::string group;
  };
  std::vector<Entry> entries;
  entries.reserve(flags.size());
  for (cli::FlagPtr& flag : flags) {
    const UsageAttributes& attributes = UsageOf(*flag);
    entries.push_back({std::move(flag), attributes.Require, attributes.GroupID});
  }
  // One sort by group (grouped flags first, by group), then required flags
  // first, then by name: what sorting by name, by required and by group one
  // after another with stable sorts gives, at a third of the cost.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.group.empty() != b.group.empty()) return !a.group.empty();
    if (a.group != b.group) return a.group < b.group;
    if (a.required != b.required) return a.required;
    return a.flag->Name < b.flag->Name;
  });
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = std::move(entries[i].flag);
}

GroupedFlags ExtractGroupedFlags(const std::vector<cli::FlagPtr>& flags) {
  GroupedFlags grouped;
  for (const cli::FlagPtr& flag : flags) {
    const std::string& group = UsageOf(*flag).GroupID;
    if (group.empty()) continue;
    std::size_t blank = group.find(' ');
    // The set key is the group ID up to its first space, and empty without one. So "a x" and "a y"
    // are two alternatives of set "a", while "g1" and "g2" share set "".
    std::string key = blank == std::string::npos ? std::string() : group.substr(0, blank);
    if (grouped.sets.find(key) == grouped.sets.end()) grouped.keys.push_back(key);
    grouped.sets[key][group].push_back(flag);
    ++grouped.count;
  }
  std::sort(grouped.keys.begin(), grouped.keys.end());
  return grouped;
}

void AnnotateDescription(cli::Command& command) {
  // The marker is stripped first, so a second call on the same command finds none and adds no
  // label.
  command.Description = StageLabel(RemoveStagePrefix(command)) + command.Description;
}

std::string RemoveStagePrefix(cli::Command& command) {
  // \w allows only letters, digits and underscore, so "::be-ta::Z" has no marker.
  static const RE2 kStageMarker(R"(^::(\w+)::.*)");
  std::string stage;
  if (!RE2::PartialMatch(command.Category, kStageMarker, &stage)) return "";
  std::string prefix = "::" + stage + "::";
  if (command.Category.rfind(prefix, 0) == 0) command.Category.erase(0, prefix.size());
  return stage;
}

}  // namespace plugin::commands
