/*
 * Tests the gzip reader, lookup in a small hand-built table with one damaged entry, and the SDK's
 * generated catalogue table against the list of supported locales. Compressed input is made by
 * testing::Gzip.
 */
#include "sdk/i18n/embedded.h"

#include <gtest/gtest.h>

#include <vector>

#include "sdk/i18n/runtime_catalogues.h"
#include "sdk/i18n/locales.h"
#include "tests/support/catalogue_checks.h"

namespace sdk::i18n {
namespace {

// Views the string's bytes as the unsigned span Gunzip takes, without copying, so the string must
// outlive the span.
std::span<const unsigned char> Bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(Gunzip, ReturnsTheOriginalBytes) {
  std::string large;
  for (int i = 0; i < 5000; ++i) large += "line " + std::to_string(i) + "\n";  // outgrows the first buffer
  // Empty text checks that a gzip stream with no payload still decodes, to an empty string.
  for (const std::string& text : {std::string(), std::string("[]"), large}) {
    Result<std::string> out = Gunzip("a.json", Bytes(testing::Gzip(text)));
    ASSERT_TRUE(out.ok()) << out.error().Message();
    EXPECT_EQ(*out, text);
  }
}

TEST(Gunzip, ReportsDamagedData) {
  const std::string packed = testing::Gzip("[{\"id\": \"OK\", \"translation\": \"OK\"}]");
  std::string badHeader = packed;
  badHeader[0] = 'x';
  std::string badChecksum = packed;
  // The trailer is the 4-byte CRC followed by the 4-byte length, so size - 6 is the CRC's third
  // byte. XOR with 0x55 always changes it.
  badChecksum[badChecksum.size() - 6] ^= 0x55;  // inside the CRC-32 trailer
  struct Case {
    std::string data;
    const char* want;
  } cases[] = {
      {badHeader, "Read \"i18n/a.json\": incorrect header check"},
      {badChecksum, "Read \"i18n/a.json\": incorrect data check"},
      {packed.substr(0, packed.size() / 2), "Read \"i18n/a.json\": unexpected EOF"},
      {"", "Read \"i18n/a.json\": unexpected EOF"},
  };
  // Half the data and no data both run out of input before the stream ends, so both take the
  // unexpected-EOF branch rather than a zlib message.
  for (const Case& c : cases) {
    Result<std::string> out = Gunzip("i18n/a.json", Bytes(c.data));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().Message(), c.want);
  }
}

// A table like the generated ones, with one damaged entry.
const std::string& GoodData() {
  // The text is compressed once and kept for the whole run.
  static const std::string data = testing::Gzip("good");
  return data;
}
Result<std::string> LoadGood() { return Gunzip("dir/good.json", Bytes(GoodData())); }
Result<std::string> LoadBad() { return Gunzip("dir/bad.json", Bytes(std::string("not gzip"))); }
// Both entries record size 4, the length of "good". The bad entry's loader fails inside Gunzip, so
// finding it succeeds but loading it does not.
constexpr AssetEntry kTable[] = {
    {"dir/good.json", {"dir/good.json", 4, 0644, 0}, &LoadGood},
    {"dir/bad.json", {"dir/bad.json", 4, 0644, 0}, &LoadBad},
};

TEST(FindAsset, LooksUpWithEitherSeparator) {
  for (const char* name : {"dir/good.json", "dir\\good.json"}) {
    Result<std::string> bytes = FindAsset(kTable, name);
    ASSERT_TRUE(bytes.ok()) << name << ": " << bytes.error().Message();
    EXPECT_EQ(*bytes, "good");
  }
  // Lookup alone succeeds for the damaged entry, even through a backslash name.
  EXPECT_EQ(LookupAsset(kTable, "dir\\bad.json"), &kTable[1]);
}

// The outer error names the asset with its backslash as passed, while the inner Gunzip error shows
// the table's own name. "good.json" fails because matching is on the full path.
TEST(FindAsset, NamesTheAssetAsPassedInItsErrors) {
  EXPECT_EQ(FindAsset(kTable, "dir\\missing.json").error().Message(), "Asset dir\\missing.json not found");
  EXPECT_EQ(FindAsset(kTable, "good.json").error().Message(), "Asset good.json not found");
  EXPECT_EQ(FindAsset(kTable, "dir\\bad.json").error().Message(),
            "Asset dir\\bad.json can't read by error: Read \"dir/bad.json\": incorrect header check");
}

TEST(SdkAssets, HoldOneCatalogueForEachSupportedLocaleWithItsFileInformation) {
  std::vector<std::string> want;
  // The table must hold exactly one name per supported locale, in the order of kSupportedLocales.
  for (std::string_view locale : kSupportedLocales) want.push_back("i18n/resources/" + std::string(locale) + ".all.json");
  EXPECT_EQ(AssetNames(), want);
  for (const AssetEntry& entry : SdkAssets()) {
    EXPECT_EQ(entry.info.name, entry.name);
    EXPECT_EQ(entry.info.mode, 0644u);
    EXPECT_GT(entry.info.modTime, 0);
    Result<std::string> bytes = Asset(entry.name);
    ASSERT_TRUE(bytes.ok()) << bytes.error().Message();
    // info.size records the uncompressed length, so it must equal what the loader returns.
    EXPECT_EQ(bytes->size(), entry.info.size) << entry.name;
  }
  // The backslash form works for the real table as well, and en_GB has no catalogue of its own.
  EXPECT_TRUE(Asset("i18n\\resources\\ko_KR.all.json").ok());
  EXPECT_EQ(Asset("i18n/resources/en_GB.all.json").error().Message(), "Asset i18n/resources/en_GB.all.json not found");
}

}  // namespace
}  // namespace sdk::i18n
