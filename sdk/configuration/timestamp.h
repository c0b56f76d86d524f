// A point in time with the zone offset it was written in, as the host's
// configuration files carry it (RFC 3339).
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::configuration {

class Timestamp {
 public:
  // 0001-01-01T00:00:00Z, the value of a time that was never set.
  static constexpr std::int64_t kZeroUnixSeconds = -62135596800;

  Timestamp() = default;
  static Timestamp FromUnix(std::int64_t seconds, std::int32_t nanos = 0, std::int32_t offsetSeconds = 0);
  // The instant in the process's local time zone.
  static Timestamp FromUnixLocal(std::int64_t seconds, std::int32_t nanos = 0);
  static Timestamp Now();

  std::int64_t UnixSeconds() const { return seconds_; }
  std::int32_t Nanoseconds() const { return nanos_; }
  std::int32_t OffsetSeconds() const { return offset_; }
  bool IsZero() const { return seconds_ == kZeroUnixSeconds && nanos_ == 0; }

  // "2006-01-02T15:04:05.5+02:00": a fraction only when it is not zero, "Z"
  // for UTC. None when the year falls outside 0..9999.
  std::optional<std::string> FormatRFC3339() const;
  static std::optional<Timestamp> ParseRFC3339(std::string_view text);

  bool operator==(const Timestamp&) const = default;

 private:
  std::int64_t seconds_ = kZeroUnixSeconds;
  std::int32_t nanos_ = 0;
  std::int32_t offset_ = 0;
};

// An RFC 3339 text; null leaves the time as it was.
Error FromJSON(const nlohmann::json& value, Timestamp& out);

}  // namespace sdk::configuration
