// A point in time whose JSON form is whole seconds since the epoch.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>

#include "sdk/errors/error.h"

namespace sdk::json {

class UnixTime {
 public:
  UnixTime() = default;
  explicit UnixTime(std::chrono::system_clock::time_point time) : time_(time) {}

  std::chrono::system_clock::time_point Time() const { return time_; }
  // Whole seconds since the epoch, the sub-second part dropped.
  std::int64_t Seconds() const;

  bool operator==(const UnixTime&) const = default;

 private:
  std::chrono::system_clock::time_point time_{};
};

// A JSON integer, or null for the epoch; anything else is an error.
Error FromJSON(const nlohmann::json& value, UnixTime& out);
void to_json(nlohmann::json& out, const UnixTime& time);
void to_json(nlohmann::ordered_json& out, const UnixTime& time);

}  // namespace sdk::json
