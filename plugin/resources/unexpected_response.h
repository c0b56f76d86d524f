// A read whose 2xx reply is not the JSON asked for (a portal's sign-in page,
// a proxy's notice) fails instead of showing an empty list or configuration.
#pragma once

#include "sdk/errors/error.h"
#include "sdk/rest/client.h"

namespace plugin::resources {

// The error the user reads, "Unexpected response from server. Status code:
// 200; body: \"<!DOCTYPE html>...\"": the status and the body's first line,
// cut at 80 bytes ("..." when more follows) and quoted so that nothing in it
// reaches the terminal raw.
sdk::Error UnexpectedResponse(const sdk::rest::UndecodableBodyError& err);

// The rule: a read whose 2xx reply arrived whole but does not decode as JSON
// fails with the error above. None for every other request and outcome (a
// change's body is not used).
sdk::Error NotJSONReadError(const sdk::rest::Request& request, const sdk::rest::Reply& reply);

}  // namespace plugin::resources
