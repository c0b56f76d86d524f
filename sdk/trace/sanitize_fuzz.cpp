// Fuzz target: hiding credentials in traced text (Sanitize). Properties: any
// text comes back; whatever precedes them, a bearer token on an Authorization
// line and a password query parameter never survive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "sdk/trace/sanitize.h"

namespace {

using nv::fuzz::Check;

constexpr std::string_view kSecret = "SECRETVALUE42";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(nv::fuzz::Text(data, size));
  (void)sdk::trace::Sanitize(text);
  // The input itself may hold the marker; the properties are about ours.
  if (text.find(kSecret) != std::string::npos) return 0;
  const std::string header = sdk::trace::Sanitize(text + "\nAuthorization: Bearer " + std::string(kSecret) + "\n");
  Check(header.find(kSecret) == std::string::npos, "a bearer token on an Authorization line survives Sanitize");
  const std::string query = sdk::trace::Sanitize(text + "&password=" + std::string(kSecret) + "&");
  Check(query.find(kSecret) == std::string::npos, "a password query parameter survives Sanitize");
  return 0;
}
