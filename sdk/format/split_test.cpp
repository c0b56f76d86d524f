/*
 * Checks that Split keeps empty parts: an empty text gives one part, and leading, doubled and
 * trailing separators each add an empty one.
 */
#include "sdk/format/split.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sdk {
namespace {

using ::testing::ElementsAre;

TEST(Split, KeepsEmptyParts) {
  EXPECT_THAT(Split("", ' '), ElementsAre(""));
  EXPECT_THAT(Split("nv logging", ' '), ElementsAre("nv", "logging"));
  EXPECT_THAT(Split(" a  b ", ' '), ElementsAre("", "a", "", "b", ""));
}

}  // namespace
}  // namespace sdk
