// Which failed attempts of a service request are tried again. The policy of
// how often and how long to wait lives in protect/; this is the plug-in's
// decision of what is worth another attempt.
#pragma once

#include <optional>

#include "sdk/errors/error.h"
#include "sdk/rest/http.h"
#include "sdk/rest/request.h"

namespace plugin::resources {

// Whether a request reads: a GET, or one without a method (sent as a GET).
bool IsRead(const sdk::rest::Request& request);

// The statuses that say a server may answer differently in a moment.
bool IsRetriedStatus(int status);

// Only reads are tried again: a change may have been made even when its reply
// was lost. A read is tried again after no reply at all or a retried status,
// never after a body larger than the cap or a failure the same request would
// meet again (a refused redirect, a reply header too large).
bool ShouldRetry(const sdk::rest::Request& request, const std::optional<sdk::rest::Response>& last,
                 const sdk::Error& err);

}  // namespace plugin::resources
