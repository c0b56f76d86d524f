/*
 * Checks the codecs against the standard test vectors, the URL decoder's tolerance of padding, and
 * the standard decoder's demand for whole four-symbol groups.
 */
#include "tools/common/base64.h"

#include <gtest/gtest.h>

namespace tools::common {
namespace {

// RFC 4648 vectors; the URL form drops the padding.
TEST(Base64, KnownVectorsRoundTrip) {
  struct Case {
    std::string bytes, url;
  };
  // The last case uses bytes whose encoding needs the two symbols where the URL and standard
  // alphabets differ.
  for (const Case& c :
       {Case{"", ""}, Case{"f", "Zg"}, Case{"fo", "Zm8"}, Case{"foo", "Zm9v"}, Case{"foob", "Zm9vYg"},
        Case{"fooba", "Zm9vYmE"}, Case{"foobar", "Zm9vYmFy"}, Case{"\xfb\xff", "-_8"}}) {
    EXPECT_EQ(Base64UrlEncode(c.bytes), c.url) << c.bytes;
    EXPECT_EQ(Base64UrlDecode(c.url), c.bytes) << c.url;
  }
}

TEST(Base64, UrlDecodeAcceptsPaddingAndRejectsForeignSymbols) {
  EXPECT_EQ(Base64UrlDecode("Zm8="), "fo");
  EXPECT_EQ(Base64UrlDecode("Zm9vYg=="), "foob");
  EXPECT_FALSE(Base64UrlDecode("Zm+v"));  // standard alphabet
  EXPECT_FALSE(Base64UrlDecode("Zm9 "));
  // Five symbols leave a remainder of one, which DecodeSymbols rejects.
  EXPECT_FALSE(Base64UrlDecode("Zm9vY"));  // a single dangling symbol holds no byte
}

TEST(Base64, StandardDecodeNeedsWholeGroups) {
  EXPECT_EQ(Base64Decode("c3I6c3I="), "sr:sr");
  EXPECT_EQ(Base64Decode("+/8="), "\xfb\xff");
  // Without its padding the text is not a multiple of four and is refused; the next case uses URL
  // symbols the standard table does not know.
  EXPECT_FALSE(Base64Decode("c3I6c3I"));
  EXPECT_FALSE(Base64Decode("-_8="));
}

}  // namespace
}  // namespace tools::common
