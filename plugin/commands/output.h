// How list and show write their result: text for people, or, with
// "--output json", one JSON document for scripts, the same in every locale.
#pragma once

#include <string>
#include <vector>

#include "cli/context.h"
#include "sdk/errors/error.h"
#include "wire/config.h"

namespace plugin::commands {

enum class OutputFormat { kText, kJSON };

// Text when --output is absent, JSON for "json"; any other value, the empty
// one included, is a usage error naming the accepted value.
sdk::Result<OutputFormat> ReadOutputFormat(cli::Context& context);

// Whether the words, before the framework parses them, may ask for JSON
// output. It answers true whenever the framework could read "json" as the
// value of --output from them (and for a few word lists it would not), so
// output that must stay off standard output in JSON mode is held back
// whenever that mode is possible.
bool MayAskForJSON(const std::vector<std::string>& words);

// An array with one object per configuration, in the order given.
std::string ConfigsJSON(const wire::ObsConfigs& configs);
// One configuration as an object; null when there is none.
std::string ConfigJSON(const wire::ObsConfig* config);

}  // namespace plugin::commands
