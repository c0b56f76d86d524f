/*
 * Converts UnixTime to and from its JSON form of whole seconds since the epoch, reading null as
 * the epoch and refusing seconds the clock cannot hold.
 */
#include "sdk/json/unix_time.h"

#include "sdk/json/fields.h"

namespace sdk::json {

std::int64_t UnixTime::Seconds() const {
  // floor, not a plain cast, so a time before the epoch rounds down: half a second before it gives
  // -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(time_.time_since_epoch()).count();
}

Error FromJSON(const nlohmann::json& value, UnixTime& out) {
  if (value.is_null()) {
    out = UnixTime();
    return {};
  }
  std::int64_t seconds = 0;
  if (Error err = FromJSON(value, seconds)) return err;
  // The clock counts nanoseconds in 64 bits: about 292 years either way.
  using Clock = std::chrono::system_clock;
  constexpr std::int64_t kLimit =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
  if (seconds > kLimit || seconds < -kLimit) return Errorf("json: time %d out of range", seconds);
  out = UnixTime(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
  return {};
}

void to_json(nlohmann::json& out, const UnixTime& time) { out = time.Seconds(); }
void to_json(nlohmann::ordered_json& out, const UnixTime& time) { out = time.Seconds(); }

}  // namespace sdk::json
