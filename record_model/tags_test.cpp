/*
 * Table tests for tag lookup, list splitting and field tag parsing, covering malformed pairs,
 * escapes, flag handling and which memcache values count as integers.
 */
#include "record_model/tags.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace record_model {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty value such as trigger_update:"" is found and gives an empty string, unlike an absent
// key.
TEST(LookupTag, FindsKeysAndUnquotesValues) {
  struct Case {
    const char* tag;
    const char* key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"(path:"/a" validator:"v")", "path", "/a"},
      {R"(path:"/a" validator:"v")", "validator", "v"},
      {R"(  path:"/a"   memcache:"5"  )", "memcache", "5"},
      {R"(path:"/a")", "validator", std::nullopt},
      {R"(trigger_update:"")", "trigger_update", ""},
      // A key is matched whole, not as a prefix.
      {R"(path_var:"id")", "path", std::nullopt},
      {R"(path:"say \"hi\"\t\\ \x41\u00e9")", "path", "say \"hi\"\t\\ A\xc3\xa9"},
      // A malformed pair ends the scan: later keys are not found.
      {R"(trigger_update path:"/a")", "path", std::nullopt},
      {R"(path:/a validator:"v")", "validator", std::nullopt},
      {R"(path:"/a)", "path", std::nullopt},
      // A bad escape makes the value unreadable.
      {R"(path:"\q")", "path", std::nullopt},
      {"", "path", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupTag(c.tag, c.key), c.want) << c.tag << " / " << c.key;
  }
}

TEST(SplitList, TrimsEveryElement) {
  // An empty text gives no elements, while "a,,b," keeps the empty items between and after commas.
  EXPECT_THAT(SplitList(""), IsEmpty());
  EXPECT_THAT(SplitList("a"), ElementsAre("a"));
  EXPECT_THAT(SplitList(" a ,\tb , c"), ElementsAre("a", "b", "c"));
  EXPECT_THAT(SplitList("a,,b,"), ElementsAre("a", "", "b", ""));
}

TEST(ParseFieldTags, PathTemplateWithBothFlags) {
  // Both flags follow the template with blanks around them, which splitting trims.
  FieldTags tags = ParseFieldTags(R"(path:"/clusters/:clusterID/secret, encrypt , mixed")");
  EXPECT_EQ(tags.path, "/clusters/:clusterID/secret");
  EXPECT_TRUE(tags.encrypt);
  EXPECT_TRUE(tags.mixed);
}

TEST(ParseFieldTags, FlagsAreIndependentAndUnknownOnesIgnored) {
  struct Case {
    const char* tag;
    bool encrypt, mixed;
  };
  const Case cases[] = {
      {R"(path:"/p")", false, false},
      {R"(path:"/p,encrypt")", true, false},
      {R"(path:"/p, mixed")", false, true},
      {R"(path:"/p,compress, ENCRYPT,enabled")", false, false},
      // Flags only follow the template; the template itself is never a flag.
      {R"(path:"encrypt")", false, false},
  };
  for (const Case& c : cases) {
    FieldTags tags = ParseFieldTags(c.tag);
    EXPECT_EQ(tags.encrypt, c.encrypt) << c.tag;
    EXPECT_EQ(tags.mixed, c.mixed) << c.tag;
  }
  EXPECT_EQ(ParseFieldTags(R"(path:"encrypt")").path, "encrypt");
}

TEST(ParseFieldTags, ReadsEveryKey) {
  // Values carry blanks around templates and list items; each is trimmed, and trigger_update with
  // an empty value still counts as present.
  FieldTags tags = ParseFieldTags(
      R"(path:" /p " rec_path:" /r , enabled" services:"ui, api ,store" preprocessors:"update_trigger, x" )"
      R"(validator:"int_value" memcache:"30" trigger_update:"" path_var:"id" create_only_for:"A" ttl_for:"B" )"
      R"(rev_for:"C")");
  EXPECT_EQ(tags.path, "/p");
  EXPECT_EQ(tags.recPath, "/r");
  EXPECT_TRUE(tags.recPathEnabled);
  EXPECT_THAT(tags.services, ElementsAre("ui", "api", "store"));
  EXPECT_THAT(tags.preprocessors, ElementsAre("update_trigger", "x"));
  EXPECT_EQ(tags.validator, "int_value");
  EXPECT_EQ(tags.memcacheTTL, std::chrono::seconds(30));
  EXPECT_TRUE(tags.triggerUpdate);
  EXPECT_EQ(tags.pathVar, "id");
  EXPECT_EQ(tags.createOnlyFor, "A");
  EXPECT_EQ(tags.ttlFor, "B");
  EXPECT_EQ(tags.revFor, "C");
}

TEST(ParseFieldTags, AbsentKeysLeaveDefaults) {
  FieldTags tags = ParseFieldTags(R"(json:"name")");
  // path is absent here, unlike a present but empty path value, which gives an empty template.
  EXPECT_FALSE(tags.path);
  EXPECT_EQ(tags.recPath, "");
  EXPECT_FALSE(tags.recPathEnabled);
  EXPECT_THAT(tags.services, IsEmpty());
  EXPECT_FALSE(tags.memcacheTTL);
  EXPECT_FALSE(tags.triggerUpdate);
  EXPECT_FALSE(tags.pathVar);
  // rec_path without the flag keeps reading from the declared path.
  EXPECT_FALSE(ParseFieldTags(R"(rec_path:"/r, enable")").recPathEnabled);
}

TEST(ParseFieldTags, MemcacheTakesOnlyIntegers) {
  struct Case {
    const char* value;
    std::optional<std::chrono::seconds> want;
  };
  // The tests show sdk::ParseDecimal accepts a leading sign and zero but rejects blanks,
  // fractions, units, an empty text and a value too large for its integer type.
  const Case cases[] = {
      {"30", std::chrono::seconds(30)},
      {"+7", std::chrono::seconds(7)},
      {"-5", std::chrono::seconds(-5)},
      {"0", std::chrono::seconds(0)},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"10s", std::nullopt},
      {" 3", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each value follows a well-formed path pair, so the memcache key is always reached.
    std::string tag = std::string(R"(path:"/p" memcache:")") + c.value + "\"";
    EXPECT_EQ(ParseFieldTags(tag).memcacheTTL, c.want) << c.value;
  }
}

}  // namespace
}  // namespace record_model
