// Flags of the command-line framework: text flags and switches, each declared
// under one name that may carry a short form ("force, f").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Flag {
 public:
  virtual ~Flag() = default;

  // The declared name: the long name, optionally ", " and a short form.
  std::string Name;
  std::string Usage;
  bool Hidden = false;

  // True for a text flag, false for a switch.
  virtual bool TakesValue() const = 0;
  // The value a text flag reads as when it is not given.
  virtual std::string DefaultValue() const { return ""; }

  // The declared name split at "," with blanks trimmed.
  std::vector<std::string> Names() const;
  bool HasName(std::string_view name) const;
  // "--name value, -n value" and so on; placeholder is the word after each
  // name of a text flag.
  std::string HelpNames(std::string_view placeholder = "value") const;
  // HelpNames, a tab and the usage text: one line of a help listing.
  std::string HelpLine(std::string_view placeholder = "value") const;
};

class StringFlag : public Flag {
 public:
  std::string Value;  // the default
  // The values shell completion offers for it; others may still be given.
  std::vector<std::string> Choices;

  bool TakesValue() const override { return true; }
  std::string DefaultValue() const override { return Value; }
};

class BoolFlag : public Flag {
 public:
  bool TakesValue() const override { return false; }
};

// Flags are immutable once declared, so command records share them.
using FlagPtr = std::shared_ptr<const Flag>;

// "-" for a one-character name, "--" otherwise.
std::string DashedName(std::string_view name);

}  // namespace cli
