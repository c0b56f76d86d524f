/*
 * Decides from the method, the last reply if any and the error whether a failed attempt of a
 * service request is tried again.
 */
#include "retry/rules.h"

#include <algorithm>
#include <iterator>

#include "sdk/rest/client.h"

namespace retry {

bool IsRead(std::string_view method) { return method.empty() || method == "GET"; }

bool IsRetriedStatus(int status) {
  static constexpr int kStatuses[] = {500, 408, 429, 502, 503, 504};
  return std::find(std::begin(kStatuses), std::end(kStatuses), status) != std::end(kStatuses);
}

bool ShouldRetry(std::string_view method, const std::optional<sdk::rest::Response>& last, const sdk::Error& err) {
  // A too-large body or a persistent transport error stops retries even for a GET.
  if (const auto* read = err.As<sdk::rest::BodyReadError>(); read && read->TooLarge()) return false;
  if (const auto* transport = err.As<sdk::rest::TransportError>(); transport && transport->Persistent()) return false;
  if (!IsRead(method)) return false;
  // No reply at all: a read is retried.
  if (!last) return true;
  return IsRetriedStatus(last->StatusCode);
}

}  // namespace retry
