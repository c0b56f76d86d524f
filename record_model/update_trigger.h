// The "update_trigger" preprocessor: keeps a time-stamp field in step with the
// fields tagged trigger_update, so the stamp is written only together with at
// least one of them.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "record_model/preprocessor.h"

namespace record_model {

inline constexpr std::string_view kUpdateTrigger = "update_trigger";

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The preprocessor, reading the time from now.
Preprocessor NewUpdateTrigger(Clock now);

}  // namespace record_model
