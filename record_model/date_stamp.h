// Date stamps of the form 2021-03-04T05:06:07+0100.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace record_model {

// The instant text names, or none. Layout: four-digit year, two-digit month
// and day, "T", hour (one or two digits), two-digit minute and second, an
// optional fraction of a second after "." or ",", and a zone offset of sign,
// hours and minutes without colon. Dates must exist; "Z" is not an offset.
std::optional<std::chrono::sys_seconds> ParseDateStamp(std::string_view text);

}  // namespace record_model
