// Which failed attempts of a service request are tried again; how often and
// how long to wait between them is the Retrier's (retrier.h).
#pragma once

#include <optional>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/rest/http.h"

namespace retry {

// Whether a request reads: a GET, or one without a method (sent as a GET).
bool IsRead(std::string_view method);

// The statuses that say a server may answer differently in a moment.
bool IsRetriedStatus(int status);

// Only reads are tried again: a change may have been made even when its reply
// was lost. A read is tried again after no reply at all or a retried status,
// never after a body larger than the cap or a failure the same request would
// meet again (a refused redirect, a reply header too large).
bool ShouldRetry(std::string_view method, const std::optional<sdk::rest::Response>& last, const sdk::Error& err);

}  // namespace retry
