/*
 * Checks that Timestamp formats and parses RFC 3339 text as a round trip, covering the unset
 * value, fractions, offsets, dates before the epoch, leap days, the limits of four-digit years,
 * and text that must be refused.
 */
#include "sdk/configuration/timestamp.h"

#include <gtest/gtest.h>

namespace sdk::configuration {
namespace {

TEST(TimestampTest, ZeroTimeIsYearOneInUTC) {
  Timestamp zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.FormatRFC3339(), "0001-01-01T00:00:00Z");
  // Parsing yields the default value because operator== compares seconds, nanos and offset, and
  // "Z" means an offset of 0.
  EXPECT_EQ(Timestamp::ParseRFC3339("0001-01-01T00:00:00Z"), zero);
}

struct FormatCase {
  std::int64_t seconds;
  std::int32_t nanos;
  std::int32_t offset;
  const char* text;
};

// Each row is formatted and then parsed back, so the parse must rebuild seconds, nanos and offset
// exactly.
TEST(TimestampTest, FormatsWithFractionOnlyWhenNonZero) {
  const FormatCase cases[] = {
      {0, 0, 0, "1970-01-01T00:00:00Z"},
      {1700000000, 0, 0, "2023-11-14T22:13:20Z"},
      {1700000000, 500000000, 0, "2023-11-14T22:13:20.5Z"},
      {1700000000, 123456789, 0, "2023-11-14T22:13:20.123456789Z"},
      {1700000000, 1000, 0, "2023-11-14T22:13:20.000001Z"},
      {1700000000, 0, 2 * 3600, "2023-11-15T00:13:20+02:00"},
      {1700000000, 0, -(5 * 3600 + 30 * 60), "2023-11-14T16:43:20-05:30"},
      {-1, 0, 0, "1969-12-31T23:59:59Z"},
      {951782400, 0, 0, "2000-02-29T00:00:00Z"},
      {253402300799, 0, 0, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    const Timestamp t = Timestamp::FromUnix(c.seconds, c.nanos, c.offset);
    EXPECT_EQ(t.FormatRFC3339(), c.text) << c.seconds;
    // Parsing the expected text must give back the same Timestamp, including the offset it was
    // written with.
    EXPECT_EQ(Timestamp::ParseRFC3339(c.text), t) << c.text;
  }
}

TEST(TimestampTest, YearsBeyondFourDigitsCannotBeWritten) {
  // 253402300800 is one second after 9999-12-31T23:59:59, so the year would need five digits.
  EXPECT_FALSE(Timestamp::FromUnix(253402300800).FormatRFC3339().has_value());
  // 732 days before year 1 is a year below zero, which FormatRFC3339 refuses.
  EXPECT_FALSE(Timestamp::FromUnix(Timestamp::kZeroUnixSeconds - 366LL * 86400 * 2).FormatRFC3339().has_value());
  // The seconds plus the offset overflow int64, and the overflow check turns that into no text.
  EXPECT_FALSE(Timestamp::FromUnix(INT64_MAX, 0, 3600).FormatRFC3339().has_value());
}

TEST(TimestampTest, RejectsTextsThatAreNotRFC3339) {
  const char* bad[] = {
      "",
      "2023-11-14",
      "2023-11-14 22:13:20Z",
      "2023-11-14T22:13:20",
      "2023-13-14T22:13:20Z",
      "2023-02-29T22:13:20Z",
      "2023-11-14T24:00:00Z",
      "2023-11-14T22:13:60Z",
      "2023-11-14T22:13:20.Z",
      "2023-11-14T22:13:20.1234567891Z",
      "2023-11-14T22:13:20+0200",
      "2023-11-14T22:13:20+02:00x",
      "2023-11-14T22:13:20z",
      "+2023-11-14T22:13:20Z",
  };
  // Among the inputs: too short, a space for 'T', no zone, month 13, a 2023 leap day, hour 24,
  // second 60, an empty fraction, ten fraction digits, "+0200", trailing text, a lowercase 'z' and
  // a leading sign.
  for (const char* text : bad) EXPECT_FALSE(Timestamp::ParseRFC3339(text).has_value()) << text;
}

TEST(TimestampTest, ParseKeepsTheWrittenOffset) {
  // 10:00 at -07:00 is 17:00 UTC on 2024-03-01, which gives the expected Unix seconds below.
  auto t = Timestamp::ParseRFC3339("2024-03-01T10:00:00.250-07:00");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->OffsetSeconds(), -7 * 3600);
  EXPECT_EQ(t->Nanoseconds(), 250000000);
  EXPECT_EQ(t->UnixSeconds(), 1709312400);
  // The fraction 250000000 is written without its trailing zeros, as ".25".
  EXPECT_EQ(t->FormatRFC3339(), "2024-03-01T10:00:00.25-07:00");
}

}  // namespace
}  // namespace sdk::configuration
