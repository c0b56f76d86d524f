/*
 * Turns a 2xx reply to a read that failed JSON decoding into an error for the user, showing the
 * status and a trimmed first line of the body.
 */
#include "plugin/resources/unexpected_response.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "plugin/resources/retry_rules.h"

namespace plugin::resources {

sdk::Error UnexpectedResponse(const sdk::rest::UndecodableBodyError& err) {
  constexpr std::size_t kShown = 80;
  std::string_view start = err.BodyStart();
  // On an all-blank start, find_first_not_of gives npos; min clamps it so the line is empty.
  std::size_t from = std::min(start.find_first_not_of(" \t\r\n"), start.size());
  std::string_view line = start.substr(from);
  line = line.substr(0, line.find_first_of("\r\n"));
  // For "\n <html>\n<body>" the line is "<html>", and "..." is added because non-blank text
  // follows it.
  bool more = line.size() > kShown ||
              start.substr(from + line.size()).find_first_not_of(" \t\r\n") != std::string_view::npos;
  std::string shown(line.substr(0, kShown));
  if (more) shown += "...";
  return sdk::Errorf("Unexpected response from server. Status code: %d; body: %q", err.StatusCode(), shown);
}

sdk::Error NotJSONReadError(const sdk::rest::Request& request, const sdk::rest::Reply& reply) {
  if (!reply.response || reply.response->StatusCode < 200 || reply.response->StatusCode > 299) return {};
  if (!IsRead(request)) return {};
  const auto* undecodable = reply.error.As<sdk::rest::UndecodableBodyError>();
  return undecodable ? UnexpectedResponse(*undecodable) : sdk::Error{};
}

}  // namespace plugin::resources
