// Retrying an operation with randomised exponential back-off.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "retry/context.h"
#include "sdk/errors/error.h"

namespace retry {

// Optional settings, set in code only: nothing reads them from a file or the
// environment. The plug-in's endpoint passes none (every default applies);
// tests shorten the waits. An absent field takes its default; the bounds are
// milliseconds.
struct RetrierConfig {
  std::optional<unsigned> MaxTries;                      // 3
  std::optional<std::int64_t> LowerBoundInitialBackoff;  // 200 ms
  std::optional<std::int64_t> UpperBoundInitialBackoff;  // 250 ms
  std::optional<double> BackoffMultiplier;               // 2.0
};

using Doer = std::function<sdk::Error()>;
using DoRetry = std::function<bool(const sdk::Error&)>;

class Retrier {
 public:
  Retrier(unsigned maxTries, std::chrono::nanoseconds initialBackoff, double multiplier)
      : maxTries_(maxTries), initialBackoff_(initialBackoff), multiplier_(multiplier) {}

  // Runs the operation until it succeeds, the predicate declines its error,
  // the tries are used up (the last error is returned at once) or the context
  // is cancelled during a wait (its error is returned).
  sdk::Error Do(const Context& context, const Doer& operation, const DoRetry& retry) const;

  // The wait after attempt i (from 0): the initial back-off times the
  // multiplier to the power i, the power truncated to a whole number first.
  std::chrono::nanoseconds SleepTime(unsigned attempt) const;

  unsigned MaxTries() const { return maxTries_; }
  std::chrono::nanoseconds InitialBackoff() const { return initialBackoff_; }
  double Multiplier() const { return multiplier_; }

 private:
  unsigned maxTries_;
  std::chrono::nanoseconds initialBackoff_;
  double multiplier_;
};

// Draws the initial back-off uniformly from [lower, upper); equal bounds, or
// an upper bound below the lower one, give the lower bound.
Retrier NewRetrier(const std::optional<RetrierConfig>& config = std::nullopt);

}  // namespace retry
