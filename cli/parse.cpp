/*
 * Parses argument words against a flag list into per-flag value slots and positional arguments.
 * Parsing stops at "--", at a help word, or, without interspersed, at the first positional word.
 * Refusals come back as FlagError values that carry the kind, the name as typed and the word.
 * FindFlag resolves names by index, so each value slot lines up with its flag.
 */
#include "cli/parse.h"

#include <optional>
#include <string_view>

#include "cli/help.h"
#include "sdk/format/format.h"

namespace cli {
namespace {

std::optional<bool> ParseBool(std::string_view text) {
  // Only these twelve spellings are accepted; "yes" or "on" gives nullopt, which callers turn into
  // kBadBool.
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

int FindFlag(const std::vector<FlagPtr>& flags, std::string_view name) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (flags[i]->HasName(name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string FlagError::Message() const {
  // Messages show one dash whatever was typed. "--force=maybe" gives: invalid boolean value
  // "maybe" for -force: parse error.
  switch (kind_) {
    case Kind::kUndefined:
      return "flag provided but not defined: -" + flag_;
    case Kind::kMissingValue:
      return "flag needs an argument: -" + flag_;
    case Kind::kBadSyntax:
      return "bad flag syntax: " + word_;
    case Kind::kBadBool:
      return sdk::Sprintf("invalid boolean value %q for -%s: parse error", word_, flag_);
  }
  return "bad flag: " + word_;
}

sdk::Result<ParsedFlags> ParseFlags(const std::vector<FlagPtr>& flags, const std::vector<std::string>& words,
                                    bool interspersed) {
  ParsedFlags parsed;
  parsed.values.resize(flags.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word or a lone "-" is positional, not a flag.
    if (word.size() < 2 || word[0] != '-') {
      if (!interspersed) {
        // The rest is copied unread, so for a group "sub --x" leaves both words for the
        // sub-command's own parse.
        parsed.args.insert(parsed.args.end(), words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
        return parsed;
      }
      parsed.args.push_back(word);
      continue;
    }
    if (word == "--") {
      // The "--" itself is dropped; every later word is positional, even one that starts with a
      // dash.
      parsed.args.insert(parsed.args.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      return parsed;
    }
    std::string_view name(word);
    name.remove_prefix(word[1] == '-' ? 2 : 1);
    // After one or two dashes are stripped, a third dash or a missing name before "=" is bad
    // syntax: "---x" or "--=v".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return sdk::Error::Make<FlagError>(FlagError::Kind::kBadSyntax, std::string(name), word);
    }
    std::optional<std::string> value;
    // Splits at the first "=", so "--opt=a=b" gives the name "opt" and the value "a=b". An empty
    // text after "=" is still a value.
    if (std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    int index = FindFlag(flags, name);
    // Help words count only when no declared flag has that name. "--help=false" is skipped,
    // "--help=maybe" is a kBadBool error, and plain "--help" returns at once with args holding
    // only the earlier positionals.
    if (index < 0 && IsHelpFlag(name)) {
      std::optional<bool> on = value ? ParseBool(*value) : true;
      if (!on) return sdk::Error::Make<FlagError>(FlagError::Kind::kBadBool, std::string(name), *value);
      if (*on) {
        parsed.helpRequested = true;
        return parsed;
      }
      continue;
    }
    if (index < 0) return sdk::Error::Make<FlagError>(FlagError::Kind::kUndefined, std::string(name), word);
    const Flag& flag = *flags[static_cast<std::size_t>(index)];
    auto& values = parsed.values[static_cast<std::size_t>(index)];
    // A switch never takes the next word: "-v false" records "true" and leaves "false" as a
    // positional argument.
    if (!flag.TakesValue()) {
      bool on = true;
      if (value) {
        std::optional<bool> b = ParseBool(*value);
        if (!b) return sdk::Error::Make<FlagError>(FlagError::Kind::kBadBool, std::string(name), *value);
        on = *b;
      }
      values.push_back(on ? "true" : "false");
      continue;
    }
    if (!value) {
      // The next word is the value, whatever it looks like.
      if (i + 1 >= words.size()) {
        return sdk::Error::Make<FlagError>(FlagError::Kind::kMissingValue, std::string(name), word);
      }
      // The pre-increment moves i past the consumed word so the loop does not read it again.
      value = words[++i];
    }
    // Repeated text flags accumulate; Context::String reads the last value and StringSlice reads
    // all of them.
    values.push_back(std::move(*value));
  }
  return parsed;
}

}  // namespace cli
