// The metadata a plug-in reports to the host, and its wire form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sdk/format/format.h"

namespace sdk::plugin {

struct VersionType {
  int Major = 0;
  int Minor = 0;
  int Build = 0;

  // "%d.%d.%d".
  std::string String() const;
  FormattedRecord ToRecord() const;
  bool operator==(const VersionType&) const = default;
};

// The runtime's own version, reported as SDKVersion to the host.
inline constexpr VersionType kSDKVersion{0, 4, 0};

// A release stage: "beta", "deprecated", "experimental"; empty when released.
using Stage = std::string;

// A list that may be absent: absent lists go on the wire as null, empty ones as [].
template <class T>
using OptionalList = std::optional<std::vector<T>>;

struct Namespace {
  std::string ParentName;
  std::string Name;
  OptionalList<std::string> Aliases;
  std::string Description;
  sdk::plugin::Stage Stage;

  std::vector<std::string> NameAndAliases() const;
  FormattedRecord ToRecord() const;
};

struct Flag {
  std::string Name;
  std::string Description;
  bool HasValue = false;
  bool Hidden = false;

  FormattedRecord ToRecord() const;
};

struct Command {
  std::string Namespace;
  std::string Name;
  std::string Alias;
  OptionalList<std::string> Aliases;
  std::string Description;
  std::string Usage;
  OptionalList<Flag> Flags;
  bool Hidden = false;
  sdk::plugin::Stage Stage;

  // Name and Aliases; Name and Alias when Aliases is empty.
  std::vector<std::string> NameAndAliases() const;
  FormattedRecord ToRecord() const;
};

struct PluginMetadata {
  std::string Name;
  OptionalList<std::string> Aliases;
  VersionType Version;
  VersionType MinCliVersion;
  OptionalList<Namespace> Namespaces;
  OptionalList<Command> Commands;
  VersionType SDKVersion;
  bool DelegateBashCompletion = false;

  std::vector<std::string> NameAndAliases() const;
  // %v: the values; %+v: each value after its field name.
  FormattedRecord ToRecord() const;
};

// The metadata answer: compact JSON, members in field order, "<", ">" and
// "&" escaped, no trailing line break.
std::string EncodeMetadata(const PluginMetadata& metadata);
// The record as "%+v" prints it, built in that form alone: the metadata
// command's readable dump.
std::string NamedText(const PluginMetadata& metadata);

}  // namespace sdk::plugin
