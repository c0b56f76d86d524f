/*
 * Table-driven checks of the loose dotted comparison, strict semantic-version parsing and
 * precedence, and of which of its two variables an Env pair reads; each failing row prints its
 * input.
 */
#include "sdk/plugin/version.h"

#include <gtest/gtest.h>

#include "sdk/plugin/env.h"

namespace sdk::plugin {
namespace {

TEST(CompareVersion, NumbersPositionByPosition) {
  struct Case {
    const char* left;
    const char* right;
    int want;
  };
  // Traced rows: "a.2" against "0.1" reads as 0.2 against 0.1, giving 1, and "1.-1" against "1.0"
  // gives -1, so a signed part is read as a negative number, not as 0.
  const Case cases[] = {
      {"0.1.1", "0.1.1", 0}, {"0.1.10", "0.1.9", 1}, {"0.1.9", "0.1.10", -1},
      {"a.2", "0.1", 1},     {"1.0", "1.0.0", 0},    {"0.10.0", "0.9.3", 1},
      {"", "0", 0},          {"1.x", "1.0", 0},      {"1.-1", "1.0", -1},
      {"2", "1.99.99", 1},   {"1.0.0.1", "1.0", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersion(c.left, c.right), c.want) << c.left << " vs " << c.right;
  }
}

TEST(ParseSemver, AcceptsSemanticVersionsOnly) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The rejected rows include: a missing or extra number, a leading zero in a number or a numeric
  // pre-release identifier, an empty pre-release, build or dotted identifier, a prefix, and a
  // leading blank.
  const Case cases[] = {
      {"1.0.61", true},
      {"0.0.0", true},
      {"1.2.3-rc.1", true},
      {"1.2.3-rc.1+build.5", true},
      {"1.2.3+exp.sha", true},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.2.3-", false},
      {"1.2.3-01", false},
      {"1.2.3+", false},
      {"v1.2.3", false},
      {"", false},
      {"1.2.3-a..b", false},
      {" 1.2.3", false},
      {"1.2.x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSemver(c.text).has_value(), c.ok) << c.text;
  }
  auto v = ParseSemver("1.0.61-beta.2+b7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Major, 1u);
  EXPECT_EQ(v->Minor, 0u);
  EXPECT_EQ(v->Patch, 61u);
  EXPECT_EQ(v->String(), "1.0.61-beta.2+b7");
}

TEST(Semver, PrecedenceOrder) {
  // In ascending precedence, each neighbouring pair is compared both ways: alpha < alpha.1
  // (shorter list first), alpha.1 < alpha.beta (numbers before text), beta.2 < beta.11 (by value)
  // and rc.1 < the release.
  const char* ordered[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                           "1.0.1",        "1.2.0",         "1.10.0",           "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    auto a = ParseSemver(ordered[i]);
    auto b = ParseSemver(ordered[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Compare(*b), -1) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_EQ(b->Compare(*a), 1);
  }
  EXPECT_EQ(ParseSemver("1.0.0+a")->Compare(*ParseSemver("1.0.0+b")), 0);
}

TEST(Env, FirstNonEmptyValueWins) {
  // Both variables are unset before and after, so the test neither depends on nor leaks process
  // state; an empty current value falls back to the older one.
  constexpr Env kTest{"NV_TEST_ENV_CURRENT", "NV_TEST_ENV_OLDER"};
  unsetenv("NV_TEST_ENV_CURRENT");
  unsetenv("NV_TEST_ENV_OLDER");
  EXPECT_EQ(kTest.Get(), "");
  setenv("NV_TEST_ENV_OLDER", "true", 1);
  EXPECT_EQ(kTest.Get(), "true");
  setenv("NV_TEST_ENV_CURRENT", "", 1);
  EXPECT_EQ(kTest.Get(), "true");
  setenv("NV_TEST_ENV_CURRENT", "/tmp/trace", 1);
  EXPECT_EQ(kTest.Get(), "/tmp/trace");
  unsetenv("NV_TEST_ENV_CURRENT");
  unsetenv("NV_TEST_ENV_OLDER");
  EXPECT_STREQ(EnvTrace.current, "SKYRUN_TRACE");
  EXPECT_STREQ(EnvTrace.older, "ZEPHRA_TRACE");
  EXPECT_EQ(EnvConfigHome.older, nullptr);
}

}  // namespace
}  // namespace sdk::plugin
