/*
 * Checks NewRetrier's defaults and its handling of the bounds, SleepTime's truncated powers and
 * saturation, and Do's attempt counts, real waits and cancellation. RunAttempts drives Do with an
 * operation that fails a set number of times and a predicate with a fixed answer, recording the
 * time of each call.
 */
#include "retry/retrier.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace retry {
namespace {

using namespace std::chrono_literals;

// Fractional seconds, for the timing bounds.
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST(NewRetrier, DefaultsAndBounds) {
  // Every draw must fall in [200 ms, 250 ms).
  for (int i = 0; i < 20; ++i) {
    Retrier r = NewRetrier();
    EXPECT_EQ(r.MaxTries(), 3u);
    EXPECT_EQ(r.Multiplier(), 2.0);
    EXPECT_GE(r.InitialBackoff(), 200ms);
    EXPECT_LT(r.InitialBackoff(), 250ms);
  }
  RetrierConfig equal;
  equal.LowerBoundInitialBackoff = 70;
  equal.UpperBoundInitialBackoff = 70;
  EXPECT_EQ(NewRetrier(equal).InitialBackoff(), 70ms);
  RetrierConfig inverted;
  inverted.LowerBoundInitialBackoff = 90;
  inverted.UpperBoundInitialBackoff = 10;
  // The upper bound is below the lower one, so the draw is skipped and 90 ms is kept.
  EXPECT_EQ(NewRetrier(inverted).InitialBackoff(), 90ms);
  RetrierConfig some;
  some.MaxTries = 5;
  some.BackoffMultiplier = 1.5;
  Retrier partial = NewRetrier(some);
  EXPECT_EQ(partial.MaxTries(), 5u);
  EXPECT_EQ(partial.Multiplier(), 1.5);
  EXPECT_GE(partial.InitialBackoff(), 200ms);  // absent bounds keep their defaults
}

TEST(Retrier, SleepTimeTruncatesThePower) {
  const std::chrono::nanoseconds b = 100ms;
  Retrier slow(5, b, 1.5);
  EXPECT_EQ(slow.SleepTime(0), b);
  // 1.5^1 truncates to 1, 1.5^2 = 2.25 to 2, and 1.5^3 = 3.375 to 3.
  EXPECT_EQ(slow.SleepTime(1), b);
  EXPECT_EQ(slow.SleepTime(2), 2 * b);
  EXPECT_EQ(slow.SleepTime(3), 3 * b);
  Retrier doubling(3, b, 2.0);
  EXPECT_EQ(doubling.SleepTime(1), 2 * b);
  EXPECT_EQ(doubling.SleepTime(2), 4 * b);
  // 2^200 is far past 9.2e18, so the wait saturates. 2 to the largest unsigned overflows to
  // infinity, with the same result.
  EXPECT_EQ(doubling.SleepTime(200), std::chrono::nanoseconds::max());
  EXPECT_EQ(doubling.SleepTime(std::numeric_limits<unsigned>::max()), std::chrono::nanoseconds::max());
  // Odd multipliers: below one the wait falls to nothing; no power of NaN or
  // of a negative number is a wait, but the power 0 of anything is 1.
  struct Case {
    double multiplier;
    unsigned attempt;
    std::chrono::nanoseconds want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 1.25^4 is about 2.44, truncated to 2. 10^18 stays under 9.2e18, but multiplying it by 1e8 ns
  // overflows. 0.5 to four billion underflows to 0.
  for (const Case& c : std::vector<Case>{{0.5, 1, 0ns},
                                         {0.5, 4000000000U, 0ns},
                                         {1.0, 4000000000U, b},
                                         {nan, 0, b},
                                         {nan, 3, 0ns},
                                         {-2.0, 3, 0ns},
                                         {-2.0, 2, 4 * b},
                                         {inf, 1, std::chrono::nanoseconds::max()},
                                         {1.25, 4, 2 * b},
                                         {10.0, 18, std::chrono::nanoseconds::max()}}) {
    SCOPED_TRACE(::testing::Message() << c.multiplier << "^" << c.attempt);
    EXPECT_EQ(Retrier(3, b, c.multiplier).SleepTime(c.attempt), c.want);
  }
}

// Call count, the time of each call and Do's final error.
struct Attempts {
  int calls = 0;
  std::vector<std::chrono::steady_clock::time_point> at;
  sdk::Error err;
};

Attempts RunAttempts(const Retrier& r, const Context& ctx, int failures, bool retry) {
  Attempts run;
  run.err = r.Do(
      ctx,
      [&] {
        run.at.push_back(std::chrono::steady_clock::now());
        // Calls 1 to failures fail with their own number in the text; later calls succeed.
        return ++run.calls <= failures ? sdk::Errorf("failure %d", run.calls) : sdk::Error();
      },
      [&](const sdk::Error&) { return retry; });
  return run;
}

TEST(Retrier, AttemptsAndResults) {
  auto ctx = Context::Background();
  Retrier quick(3, 1ms, 2.0);
  struct Case {
    const char* name;
    int failures;
    bool retry;
    int wantCalls;
    std::string wantError;
  };
  const Case cases[] = {
      {"success at once", 0, true, 1, ""},
      {"success on the third try", 2, true, 3, ""},
      {"tries used up: last error", 5, true, 3, "failure 3"},
      {"predicate declines", 5, false, 1, "failure 1"},
  };
  for (const Case& c : cases) {
    Attempts run = RunAttempts(quick, *ctx, c.failures, c.retry);
    EXPECT_EQ(run.calls, c.wantCalls) << c.name;
    EXPECT_EQ(run.err.Message(), c.wantError) << c.name;
  }
  // With no tries, Do returns before calling anything and gives no error.
  Attempts none = RunAttempts(Retrier(0, 1ms, 2.0), *ctx, 5, true);
  EXPECT_EQ(none.calls, 0);
  EXPECT_FALSE(none.err);
}

TEST(Retrier, WaitsAreRealAndNoneFollowsTheLast) {
  auto ctx = Context::Background();
  auto start = std::chrono::steady_clock::now();
  Attempts run = RunAttempts(Retrier(3, 60ms, 2.0), *ctx, 5, true);
  auto total = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.at.size(), 3u);
  EXPECT_GE(run.at[1] - run.at[0], 60ms);
  EXPECT_GE(run.at[2] - run.at[1], 120ms);
  // A third wait of 240 ms would push the total past the 330 ms bound.
  EXPECT_LT(Seconds(total), 0.18 + 0.15);  // 60 + 120 ms of waits, nothing after the third try
}

TEST(Retrier, DefaultBackoffSpansThreeAttempts) {
  auto ctx = Context::Background();
  Retrier r = NewRetrier();
  auto start = std::chrono::steady_clock::now();
  Attempts run = RunAttempts(r, *ctx, 5, true);
  double total = Seconds(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(run.calls, 3);
  EXPECT_GE(total, 0.6);  // b + 2b with b >= 200 ms
  EXPECT_LT(total, 0.9);  // b < 250 ms, plus scheduling slack
}

TEST(Retrier, CancellationEndsTheWait) {
  auto ctx = Context::WithCancel();
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    ctx->Cancel();
  });
  auto start = std::chrono::steady_clock::now();
  // The 10 s wait before the second try is cut short by the cancel after about 50 ms. Only the
  // first call runs, and the context's error is returned.
  Attempts run = RunAttempts(Retrier(3, 10s, 2.0), *ctx, 5, true);
  canceller.join();
  EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start), 2.0);
  EXPECT_EQ(run.calls, 1);
  EXPECT_EQ(run.err.Message(), "context canceled");

  // Already cancelled: nothing runs.
  EXPECT_EQ(RunAttempts(Retrier(3, 1ms, 2.0), *ctx, 0, true).calls, 0);
  // A background context ignores Cancel.
  auto background = Context::Background();
  // A background context is expected to keep Done false after Cancel.
  background->Cancel();
  EXPECT_FALSE(background->Done());
}

}  // namespace
}  // namespace retry
