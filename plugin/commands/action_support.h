// What every configuration action shares: its opening (the trace entry, the
// UI, the required cluster and instance), the agent key, the question asked
// before a change, and the service client for --host.
#pragma once

#include <string>

#include "cli/context.h"
#include "plugin/flags/service.h"
#include "plugin/resources/endpoint.h"
#include "sdk/errors/error.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

using flags::Service;

struct Opening {
  sdk::terminal::UI& ui;
  const Service& service;
  std::string cluster;
  std::string instance;  // empty when the action does not require one
};

enum class InstanceFlag { kRequired, kNotRequired };

// Traces traceEntry, then reads the required --cluster and, when asked for,
// the required --instance, in that order: the first one missing is the
// usage error.
sdk::Result<Opening> OpenAction(cli::Context& context, const Service& service, const char* traceEntry,
                                InstanceFlag instance = InstanceFlag::kRequired);

// The value of the service's agent key flag.
std::string KeyFlagValue(cli::Context& context, const Service& service);

// Fills {{.Cluster}}, {{.Instance}} and {{.NewInstance}} with coloured names.
std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance = "");

// The question's answer unless --force answers it: no error for a yes.
sdk::Error ConfirmUnlessForced(cli::Context& context, const std::string& question);

resources::NorvaneEndpoint Endpoint(cli::Context& context);

// The --host value as traced: a user and password in it hidden.
std::string TracedHost(cli::Context& context);

}  // namespace plugin::commands
