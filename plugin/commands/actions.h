// The actions of the leaf commands; each runs under both groups with the
// service of its group.
#pragma once

#include "cli/context.h"
#include "plugin/flags/service.h"
#include "sdk/errors/error.h"

namespace plugin::commands::actions {

using Action = sdk::Error (*)(cli::Context& context, const flags::Service& service);

sdk::Error Create(cli::Context& context, const flags::Service& service);
sdk::Error Show(cli::Context& context, const flags::Service& service);
sdk::Error List(cli::Context& context, const flags::Service& service);
sdk::Error Delete(cli::Context& context, const flags::Service& service);
sdk::Error Replace(cli::Context& context, const flags::Service& service);
sdk::Error EnablePrivateEndpoint(cli::Context& context, const flags::Service& service);
sdk::Error EnablePublicEndpoint(cli::Context& context, const flags::Service& service);
sdk::Error Discover(cli::Context& context, const flags::Service& service);

}  // namespace plugin::commands::actions
