/*
 * A table test of ShouldRetry over methods, reply statuses and a too-large body.
 */
#include "retry/rules.h"

#include <gtest/gtest.h>

#include "sdk/rest/client.h"

namespace retry {
namespace {

TEST(RetryRules, ReadsOnlyAfterNoReplyOrATransientStatus) {
  struct Case {
    const char* method;
    std::optional<int> status;  // nullopt: no reply
    bool tooLarge;
    bool retried;
  };
  // 501 and every 4xx other than 408 and 429 are outside the retried list. POST and DELETE are not
  // retried, even with no reply or a 503.
  const Case cases[] = {
      {"GET", std::nullopt, false, true}, {"GET", 500, false, true},     {"GET", 408, false, true},
      {"GET", 429, false, true},          {"GET", 502, false, true},     {"GET", 503, false, true},
      {"GET", 504, false, true},          {"GET", 501, false, false},    {"GET", 404, false, false},
      {"GET", 400, false, false},         {"GET", 200, true, false},     {"POST", std::nullopt, false, false},
      {"POST", 503, false, false},        {"DELETE", 500, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + (c.status ? std::to_string(*c.status) : "no reply"));
    std::optional<sdk::rest::Response> last;
    if (c.status) last = sdk::rest::Response{*c.status};
    // The too-large case wraps its error in a BodyReadError. Even as a GET with status 200, it
    // must not be retried.
    sdk::Error err = c.tooLarge
                         ? sdk::Error::Make<sdk::rest::BodyReadError>(sdk::Error::New("too large"), true)
                         : sdk::Error::New("failed");
    EXPECT_EQ(ShouldRetry(c.method, last, err), c.retried);
  }
}

}  // namespace
}  // namespace retry
