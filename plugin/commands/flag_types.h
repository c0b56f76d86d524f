// The plug-in's flag types: the framework's text flag and switch with the
// attributes usage lines are built from. Header-only: the shared flag
// definitions include it without linking the commands.
// The flags themselves (--cluster, --instance, --force, --output and the
// rest) are defined once, translated, in plugin/flags/flags.h.
#pragma once

#include <string>

#include "cli/flag.h"

namespace plugin::commands {

// Attribute readers, so usage lines need not know the flag type; a flag that
// answers none of them is not repeatable, not required, ungrouped and shows
// the default placeholder.
class Repeatable {
 public:
  virtual ~Repeatable() = default;
  virtual bool Repeated() const = 0;
};

class Require {
 public:
  virtual ~Require() = default;
  virtual bool Required() const = 0;
};

class Grouped {
 public:
  virtual ~Grouped() = default;
  virtual std::string Group() const = 0;
};

// (A class cannot have a member named like itself, hence not "Target".)
class Targeted {
 public:
  virtual ~Targeted() = default;
  virtual std::string Target() const = 0;
};

// The attributes both flag types carry on top of the framework's flag.
template <class Base>
class WithUsageAttributes : public Base, public Repeatable, public Require, public Grouped {
 public:
  bool Repeat = false;
  // Shown without brackets in usage lines; actions enforce it themselves.
  bool Require = false;
  // Exclusive-group identifier; empty for an ungrouped flag.
  std::string GroupID;
  // Placeholder after the flag in usage lines; empty for the default one. A
  // switch shows none, so nothing reads a BoolFlag's.
  std::string TargetName;

  bool Repeated() const override { return Repeat; }
  bool Required() const override { return Require; }
  std::string Group() const override { return GroupID; }
};

class StringFlag final : public WithUsageAttributes<cli::StringFlag>, public Targeted {
 public:
  std::string Target() const override { return TargetName; }
};

class BoolFlag final : public WithUsageAttributes<cli::BoolFlag> {};

}  // namespace plugin::commands
