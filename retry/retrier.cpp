/*
 * Runs an operation up to a set number of times, waiting between tries for an initial back-off
 * scaled by a whole-number power of the multiplier. NewRetrier fills absent settings with
 * defaults, turns the millisecond bounds into nanoseconds and draws the initial back-off once. Do
 * then asks SleepTime for each wait and lets the context end a wait early.
 */
#include "retry/retrier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace retry {
namespace {

constexpr unsigned kDefaultMaxTries = 3;
constexpr std::int64_t kDefaultLowerMs = 200;
constexpr std::int64_t kDefaultUpperMs = 250;
constexpr double kDefaultMultiplier = 2.0;

// Zero or negative gives 0. Anything above the largest value that a million can multiply without
// overflow saturates at the int64 maximum.
std::int64_t MsToNs(std::int64_t ms) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1000000;
  if (ms <= 0) return 0;
  return ms > kMax ? std::numeric_limits<std::int64_t>::max() : ms * 1000000;
}

// base to the power exponent, by squaring. Exact for the multipliers a
// back-off uses (sums of powers of two such as 1.5 or 2); it keeps the
// maths library, whose loading costs every start, out of the executable.
double Power(double base, unsigned exponent) {
  double result = 1.0;
  // E.g. exponent 3 (binary 11): result becomes 1.5 and base 2.25, then result becomes 3.375.
  while (exponent != 0) {
    if ((exponent & 1U) != 0) result *= base;
    exponent >>= 1U;
    if (exponent != 0) base *= base;
  }
  return result;
}

}  // namespace

sdk::Error Retrier::Do(const Context& context, const Doer& operation, const DoRetry& retry) const {
  for (unsigned attempt = 0; attempt < maxTries_; ++attempt) {
    if (attempt > 0) {
      // The wait before attempt n is SleepTime(n-1): with multiplier 2, b before the second try
      // and 2b before the third. Only the first attempt checks Err without sleeping.
      if (sdk::Error cancelled = context.Sleep(SleepTime(attempt - 1))) return cancelled;
    } else if (sdk::Error cancelled = context.Err()) {
      return cancelled;
    }
    sdk::Error err = operation();
    if (!err) return {};
    if (!retry(err)) return err;
    // Without this, the loop would end and the line below would report success for a failed last
    // try.
    if (attempt + 1 == maxTries_) return err;  // no wait after the last attempt
  }
  // Reached only when maxTries_ is 0: nothing runs.
  return {};
}

std::chrono::nanoseconds Retrier::SleepTime(unsigned attempt) const {
  double power = std::trunc(Power(multiplier_, attempt));
  // Catches zero, negative and NaN powers, since NaN fails every comparison; e.g. -2 to the 3rd is
  // -8, so there is no wait.
  if (!(power > 0)) return std::chrono::nanoseconds::zero();
  // Staying under the int64 maximum (about 9.22e18) keeps the cast below in range; infinity also
  // lands here.
  if (power >= 9.2e18) return std::chrono::nanoseconds::max();
  std::int64_t ns = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(power), initialBackoff_.count(), &ns)) {
    return std::chrono::nanoseconds::max();
  }
  return std::chrono::nanoseconds(std::max<std::int64_t>(ns, 0));
}

Retrier NewRetrier(const std::optional<RetrierConfig>& config) {
  RetrierConfig c = config.value_or(RetrierConfig{});
  unsigned maxTries = c.MaxTries.value_or(kDefaultMaxTries);
  std::int64_t lower = MsToNs(c.LowerBoundInitialBackoff.value_or(kDefaultLowerMs));
  std::int64_t upper = MsToNs(c.UpperBoundInitialBackoff.value_or(kDefaultUpperMs));
  double multiplier = c.BackoffMultiplier.value_or(kDefaultMultiplier);

  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  std::mt19937_64 random(static_cast<std::uint64_t>(seconds.count()));
  std::int64_t backoff = lower;
  // The draw's top is upper-lower-1, so the back-off lies in [lower, upper): with the defaults,
  // 200000000 to 249999999 ns. Equal or inverted bounds skip the draw.
  if (upper > lower) backoff += std::uniform_int_distribution<std::int64_t>(0, upper - lower - 1)(random);
  return Retrier(maxTries, std::chrono::nanoseconds(backoff), multiplier);
}

}  // namespace retry
