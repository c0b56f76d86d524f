#include "sdk/format/base64.h"

#include <gtest/gtest.h>

namespace sdk {
namespace {

TEST(Base64, Encode) {
  const std::pair<std::string, std::string> encode[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"sr:sr", "c3I6c3I="}, {"\xff\xfe", "//4="}};
  for (const auto& [in, want] : encode) EXPECT_EQ(Base64Encode(in), want) << in;
}

// The token check and the claim getters read the same segments with this
// one decoder: a token one of them accepts, the other accepts too.
TEST(Base64URLTest, DecodesUnpaddedURLAlphabetOnly) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"", ""},
      {"YQ", "a"},
      {"YWI", "ab"},
      {"YWJj", "abc"},
      {"YWJjZA", "abcd"},
      {"-_8", "\xfb\xff"},
      {"__4", "\xff\xfe"},
      {"eyJhbGciOiJIUzI1NiJ9", "{\"alg\":\"HS256\"}"},
      {"YR", "a"},  // unused low bits are not checked
      {"Y", std::nullopt},
      {"YWJjZ", std::nullopt},
      {"YQ==", std::nullopt},
      {"__4=", std::nullopt},
      {"+/8", std::nullopt},
      // Each standard character alone, beside the URL one for the other.
      {"+_8", std::nullopt},
      {"-/8", std::nullopt},
      {"//4", std::nullopt},
      {"YW\nJj", std::nullopt},
      {"YW\r\nJj", std::nullopt},
      {"YW Jj", std::nullopt},
      {std::string("YW\0J", 4), std::nullopt},
      {"YW\xc3\xa9J", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64URL(c.in), c.out) << c.in;
}

TEST(Base64URLTest, EveryByteValueRoundTrips) {
  // "AAECAwQF..." is the base64url of the bytes 0..255, unpadded.
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      text += alphabet[(buffer >> bits) & 63];
    }
  }
  if (bits > 0) text += alphabet[(buffer << (6 - bits)) & 63];
  EXPECT_EQ(DecodeBase64URL(text), bytes);
}

}  // namespace
}  // namespace sdk
