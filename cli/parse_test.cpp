/*
 * Tests ParseFlags against three flags built the same way for every case. It checks the values
 * gathered for each flag in definition order, the positional words left over, and the kind and
 * message of each FlagError. It also checks how a flag splits its comma-separated names and how it
 * writes help lines.
 */
#include "cli/parse.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cli {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The order cluster, force, tag matters: the tests index parsed->values as 0, 1 and 2. A Name such
// as "force, f" holds a long and a short name separated by a comma and a space.
std::vector<FlagPtr> TestFlags() {
  auto cluster = std::make_shared<StringFlag>();
  cluster->Name = "cluster";
  auto force = std::make_shared<BoolFlag>();
  force->Name = "force, f";
  auto tag = std::make_shared<StringFlag>();
  tag->Name = "tag, t";
  return {cluster, force, tag};
}

// Each case holds one expected value list per flag, where an empty list means the flag was not
// given, plus the leftover positional words.
struct ParseCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> cluster, force, tag, args;
};

TEST(ParseFlags, AcceptsGoStyleSyntax) {
  const std::vector<ParseCase> cases = {
      {"double dash and separate value", {"--cluster", "c1"}, {"c1"}, {}, {}, {}},
      {"single dash", {"-cluster", "c1"}, {"c1"}, {}, {}, {}},
      {"value after equals", {"--cluster=c1"}, {"c1"}, {}, {}, {}},
      {"empty value after equals", {"--cluster="}, {""}, {}, {}, {}},
      {"equals inside the value", {"--cluster=a=b"}, {"a=b"}, {}, {}, {}},
      {"value that looks like a flag", {"--cluster", "--force"}, {"--force"}, {}, {}, {}},
      {"switch long and short", {"--force", "-f"}, {}, {"true", "true"}, {}, {}},
      {"switch with explicit false", {"--force=false"}, {}, {"false"}, {}, {}},
      {"switch with T", {"-f=T"}, {}, {"true"}, {}, {}},
      {"one-letter name with two dashes", {"--f"}, {}, {"true"}, {}, {}},
      {"repeated text flag keeps every value",
       {"-t", "a", "--tag=b", "-t", "c"},
       {},
       {},
       {"a", "b", "c"},
       {}},
      {"flags after positional words", {"x", "--cluster", "c1", "y", "-f"}, {"c1"}, {"true"}, {}, {"x", "y"}},
      {"double dash ends the flags", {"-f", "--", "--cluster", "c1"}, {}, {"true"}, {}, {"--cluster", "c1"}},
      {"single dash is a word", {"-", "-f"}, {}, {"true"}, {}, {"-"}},
      {"switch does not take the next word", {"-f", "false"}, {}, {"true"}, {}, {"false"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets newly built flags. The third argument true lets flags follow positional
    // words, so {"x", "--cluster", "c1", "y", "-f"} leaves args {"x", "y"}.
    auto parsed = ParseFlags(TestFlags(), c.words, true);
    ASSERT_TRUE(parsed.ok()) << parsed.error().Message();
    EXPECT_EQ(parsed->values[0], c.cluster);
    // A switch records "true" each time it appears, so "--force -f" yields two entries, and it
    // never takes the next word: "-f false" leaves "false" in args.
    EXPECT_EQ(parsed->values[1], c.force);
    EXPECT_EQ(parsed->values[2], c.tag);
    EXPECT_EQ(parsed->args, c.args);
  }
}

// With false, parsing stops at the first non-flag word "list". The later "--cluster c1" stays in
// args and cluster gets no value.
TEST(ParseFlags, StopsAtFirstWordWhenNotInterspersed) {
  auto parsed = ParseFlags(TestFlags(), {"-f", "list", "--cluster", "c1"}, false);
  ASSERT_TRUE(parsed.ok());
  EXPECT_THAT(parsed->values[1], ElementsAre("true"));
  EXPECT_THAT(parsed->values[0], IsEmpty());
  EXPECT_THAT(parsed->args, ElementsAre("list", "--cluster", "c1"));
}

// Messages name the flag with one dash whatever was typed, so "--bogus" is reported as "-bogus".
// Three dashes and an empty name are syntax errors.
TEST(ParseFlags, RefusesBadWordsNamingTheFlag) {
  struct Case {
    std::vector<std::string> words;
    FlagError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, FlagError::Kind::kUndefined, "flag provided but not defined: -bogus"},
      {{"x", "-bogus=1"}, FlagError::Kind::kUndefined, "flag provided but not defined: -bogus"},
      {{"--cluster"}, FlagError::Kind::kMissingValue, "flag needs an argument: -cluster"},
      {{"-f", "-t"}, FlagError::Kind::kMissingValue, "flag needs an argument: -t"},
      {{"---cluster"}, FlagError::Kind::kBadSyntax, "bad flag syntax: ---cluster"},
      {{"--=x"}, FlagError::Kind::kBadSyntax, "bad flag syntax: --=x"},
      {{"--force=maybe"},
       FlagError::Kind::kBadBool,
       "invalid boolean value \"maybe\" for -force: parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto parsed = ParseFlags(TestFlags(), c.words, true);
    ASSERT_FALSE(parsed.ok());
    // As yields null when the error is not a FlagError, so the ASSERT stops before kind()
    // dereferences it.
    const FlagError* error = parsed.error().As<FlagError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_EQ(parsed.error().Message(), c.message);
  }
}

// HelpLine puts "--" before long names and "-" before one-letter names, adds " value" only for
// flags that take one, and ends with a tab even when Usage is empty.
TEST(Flag, NamesAndHelpLines) {
  auto flags = TestFlags();
  EXPECT_THAT(flags[1]->Names(), ElementsAre("force", "f"));
  EXPECT_TRUE(flags[1]->HasName("f"));
  EXPECT_FALSE(flags[1]->HasName("force, f"));
  auto cluster = std::make_shared<StringFlag>();
  cluster->Name = "cluster";
  cluster->Usage = "Which cluster.";
  EXPECT_EQ(cluster->HelpLine(), "--cluster value\tWhich cluster.");
  EXPECT_EQ(flags[1]->HelpLine(), "--force, -f\t");
  EXPECT_EQ(flags[2]->HelpNames("Wert"), "--tag Wert, -t Wert");
}

}  // namespace
}  // namespace cli
