/*
 * Holds the reported version in a function-local static seeded from kPluginVersion;
 * SetPluginVersion overwrites that one string in place.
 */
#include "plugin/settings/plugin_version.h"

namespace plugin::settings {
namespace {

std::string& Version() {
  static std::string version = kPluginVersion;
  return version;
}

}  // namespace

const std::string& PluginVersion() { return Version(); }
void SetPluginVersion(std::string version) { Version() = std::move(version); }

}  // namespace plugin::settings
