// What a command's words said, read once when its action opens: every flag
// an action uses is a member here, read through the flag definitions, so a
// misspelt name does not compile. Also the question asked before a change.
#pragma once

#include <memory>
#include <string>

#include "cli/context.h"
#include "plugin/commands/output.h"
#include "plugin/flags/service.h"
#include "plugin/resources/service_client.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {

using flags::Service;

struct CommandInput {
  sdk::terminal::UI& ui;
  const Service& service;
  std::shared_ptr<sdk::plugin::PluginContext> pluginContext{};
  std::string cluster{};      // required, trimmed
  std::string instance{};     // trimmed when required, as typed when not
  std::string newInstance{};  // --new-instance
  std::string key{};          // the service's agent key flag
  std::string host{};         // --host
  bool force = false;
  bool privateEndpoint = false;
  OutputFormat output = OutputFormat::kText;

  // The service client for --host.
  resources::NorvaneEndpoint Endpoint() const;
  // The --host value as traced: a user and password in it hidden.
  std::string TracedHost() const;
};

enum class InstanceFlag { kRequired, kNotRequired };

// Traces traceEntry, then reads the words: the required --cluster and, when
// asked for, the required --instance, in that order (the first one missing
// is the usage error), then --output (a value but json is one too).
sdk::Result<CommandInput> OpenAction(cli::Context& context, const Service& service, const char* traceEntry,
                                     InstanceFlag instance = InstanceFlag::kRequired);

// Fills {{.Cluster}}, {{.Instance}} and {{.NewInstance}} with coloured names.
std::string Question(const std::string& id, const std::string& cluster, const std::string& instance,
                     const std::string& newInstance = "");

// None when --force was given or the user answers the yes/no question (whose
// default is no) with a yes; anything else (a refusal, an empty answer,
// closed input) is the error "Operation cancelled". The answer is trimmed
// first (sdk::terminal::ReadLine), so " yes" is a yes.
sdk::Error ConfirmUnlessForced(const CommandInput& input, const std::string& question);

}  // namespace plugin::commands
