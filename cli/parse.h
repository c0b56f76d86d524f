// Flag syntax as Go-style tools accept it: "-name" and "--name", a value as
// the next word or after "=", switches without a value (or "=true"/"=false"),
// "--" ending the flags. Which words ask for help is IsHelpFlag's
// (cli/help.h).
#pragma once

#include <string>
#include <vector>

#include "cli/flag.h"
#include "sdk/errors/error.h"

namespace cli {

// A word list the flags refuse; Message() names the offending flag.
class FlagError final : public sdk::ErrorValue {
 public:
  enum class Kind { kUndefined, kMissingValue, kBadSyntax, kBadBool };

  FlagError(Kind kind, std::string flag, std::string word)
      : kind_(kind), flag_(std::move(flag)), word_(std::move(word)) {}

  std::string Message() const override;
  std::string TypeName() const override { return "*cli.FlagError"; }
  Kind kind() const { return kind_; }
  // The flag's name as typed, without dashes or value.
  const std::string& flag() const { return flag_; }
  // The whole word (for bad syntax) or the refused value (for a bad switch value).
  const std::string& word() const { return word_; }

 private:
  Kind kind_;
  std::string flag_;
  std::string word_;
};

struct ParsedFlags {
  // For each declared flag (same index), the values given, in order; a
  // switch records "true" or "false".
  std::vector<std::vector<std::string>> values;
  // The words that are not flags or flag values, in order.
  std::vector<std::string> args;
  // "--help" or "-h" was met; the words after it were not read.
  bool helpRequested = false;
};

// Parses words against flags. With interspersed, flags may follow positional
// words; without, the first positional word ends the flags (the rest are
// arguments, as for a command group whose next word is a sub-command).
sdk::Result<ParsedFlags> ParseFlags(const std::vector<FlagPtr>& flags, const std::vector<std::string>& words,
                                    bool interspersed);

}  // namespace cli
