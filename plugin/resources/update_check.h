// Telling the user, at most every six hours, that a newer plug-in version is
// published. Nothing here ever fails a command.
#pragma once

#include <string>

#include "sdk/errors/error.h"
#include "sdk/plugin/metadata.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace plugin::resources {

// Which cache entries a check uses.
enum PluginEnvironment { kProductionEnvironment = 0, kStagingEnvironment = 1, kUserMessages = 2 };

// Shows the update notice when the published version is newer than current.
void CheckPluginVersion(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui,
                        const sdk::plugin::VersionType& current);

// The latest published version, cached for six hours; 0.0.0 when unknown.
sdk::plugin::VersionType GetLatestPluginVersion(sdk::plugin::PluginContext& context, int environment);

// Three dot-separated parts; a part that is not a number counts as 0.
sdk::Result<sdk::plugin::VersionType> GetVersion(const std::string& text);

// Whether the kind's notice was shown within its window; when not, records now.
bool MessagePrintedRecently(sdk::plugin::PluginContext& context, int kind);

}  // namespace plugin::resources
