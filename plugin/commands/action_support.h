// What every configuration action shares: its UI, service type, the required
// cluster and instance, and the service client for --host.
#pragma once

#include <string>

#include "cli/context.h"
#include "plugin/resources/endpoint.h"
#include "sdk/errors/error.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

struct ActionContext {
  sdk::terminal::UI& ui;
  std::string serviceType;  // "logging" or "monitoring"
};

ActionContext StartAction(cli::Context& context);

sdk::Result<std::string> RequiredCluster(cli::Context& context);
sdk::Result<std::string> RequiredInstance(cli::Context& context);

// The value of the agent key's flag (flags::KeyFlagName).
std::string KeyFlagValue(cli::Context& context, const std::string& serviceType);

// Fills {{.Cluster}}, {{.Instance}} and {{.NewInstance}} with coloured names.
std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance = "");

resources::NorvaneEndpoint Endpoint(cli::Context& context);

}  // namespace plugin::commands
