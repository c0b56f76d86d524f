// The actions of the leaf commands; each runs under both groups and takes
// its service type from its command's category (ServiceType in utils.h).
#pragma once

#include "cli/context.h"
#include "sdk/errors/error.h"

namespace plugin::commands::actions {

sdk::Error Create(cli::Context& context);
sdk::Error Show(cli::Context& context);
sdk::Error List(cli::Context& context);
sdk::Error Delete(cli::Context& context);
sdk::Error Replace(cli::Context& context);
sdk::Error EnablePrivateEndpoint(cli::Context& context);
sdk::Error EnablePublicEndpoint(cli::Context& context);
sdk::Error Discover(cli::Context& context);

}  // namespace plugin::commands::actions
