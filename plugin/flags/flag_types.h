// The plug-in's flag types: the framework's text flag and switch with the
// attributes usage lines are built from. The flags themselves (--cluster,
// --instance, --force, --output and the rest) are defined once, translated,
// in flags.h.
#pragma once

#include <string>

#include "cli/flag.h"

namespace plugin::flags {

// What usage lines show of a flag beyond its name.
struct UsageAttributes {
  bool Repeat = false;
  // Shown without brackets in usage lines; actions enforce it themselves.
  bool Require = false;
  // Exclusive-group identifier; empty for an ungrouped flag.
  std::string GroupID;
  // Placeholder after the flag in usage lines; empty for the default one. A
  // switch shows none.
  std::string TargetName;
};

template <class Base>
class WithUsageAttributes : public Base, public UsageAttributes {};

class StringFlag final : public WithUsageAttributes<cli::StringFlag> {};
class BoolFlag final : public WithUsageAttributes<cli::BoolFlag> {};

// A flag's usage attributes; a flag of another type has none (not repeatable,
// not required, ungrouped, the default placeholder).
inline const UsageAttributes& UsageOf(const cli::Flag& flag) {
  static const UsageAttributes none;
  const auto* attributes = dynamic_cast<const UsageAttributes*>(&flag);
  return attributes != nullptr ? *attributes : none;
}

}  // namespace plugin::flags
