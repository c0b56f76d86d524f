/*
 * Checks the usage-line builder and the stage labels, using small flag sets and the real command
 * tree. Text and Switch build string and bool flags with the usage attributes the code reads. The
 * local UsageOf runs UsageDecorator on a leaf "cmd". The color setting is process-wide, so label
 * tests set it before checking.
 */
#include "plugin/commands/usage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/flags/flag_types.h"
#include "plugin/commands/tree.h"
#include "plugin/flags/flags.h"
#include "sdk/errors/error.h"
#include "tests/support/fake_context.h"
#include "sdk/terminal/colors.h"

namespace plugin::commands {
namespace {

using flags::BoolFlag;
using flags::StringFlag;
using flags::UsageOf;
using ::testing::ElementsAre;

std::shared_ptr<StringFlag> Text(const char* name, bool required = false, std::string group = "",
                                 bool repeat = false, std::string target = "") {
  auto flag = std::make_shared<StringFlag>();
  flag->Name = name;
  flag->Require = required;
  flag->GroupID = std::move(group);
  flag->Repeat = repeat;
  flag->TargetName = std::move(target);
  return flag;
}

std::shared_ptr<BoolFlag> Switch(const char* name, std::string group = "") {
  auto flag = std::make_shared<BoolFlag>();
  flag->Name = name;
  flag->GroupID = std::move(group);
  return flag;
}

// Overloads the imported flags::UsageOf by argument type. The default path {"grp"} makes every
// line start "skyrun nv grp cmd".
std::string UsageOf(std::vector<cli::FlagPtr> flags, std::vector<std::string> path = {"grp"}) {
  cli::Command command;
  command.Name = "cmd";
  command.Flags = std::move(flags);
  UsageDecorator(command, path);
  return command.Usage;
}

TEST(FormatFlag, PlaceholderFromTheLastWordOrTheTarget) {
  // A plain cli::StringFlag with no plugin usage attributes still gets its placeholder from the
  // last word.
  auto plain = std::make_shared<cli::StringFlag>();
  plain->Name = "logdna-ingestion-key";
  EXPECT_EQ(FormatFlag(*plain), "--logdna-ingestion-key KEY");
  EXPECT_EQ(FormatFlag(*Text("cluster")), "--cluster CLUSTER");
  EXPECT_EQ(FormatFlag(*Text("new-instance")), "--new-instance INSTANCE");
  EXPECT_EQ(FormatFlag(*Text("n")), "-n N");
  EXPECT_EQ(FormatFlag(*Text("output", false, "", false, "FORMAT")), "--output FORMAT");
  // Only the text before the comma is used, and a switch takes no placeholder.
  EXPECT_EQ(FormatFlag(*Switch("force, f")), "--force");
  EXPECT_EQ(FormatFlag(*Switch("q")), "-q");
  auto plainSwitch = std::make_shared<cli::BoolFlag>();
  plainSwitch->Name = "private-endpoint";
  EXPECT_EQ(FormatFlag(*plainSwitch), "--private-endpoint");
}

TEST(UsageDecorator, FlagElements) {
  struct Case {
    const char* name;
    std::vector<cli::FlagPtr> flags;
    std::string want;
  };
  // "host" is hidden, so it is absent from the expected line.
  auto hidden = Text("host");
  hidden->Hidden = true;
  // In the exclusive-set case "a y" and "a x" share key "a", giving "(--one ONE | --two TWO)"
  // after the ungrouped "[--zz ZZ]". In the several-flag case "g2" and "g1" have no space, so both
  // fall in set "", and the required repeatable "-b" loses its marks beside "-a A". The last case
  // lists set k1 before k2, although k2's flags come first.
  const std::vector<Case> cases = {
      {"no flags", {}, "skyrun nv grp cmd"},
      {"required, then optional, each by name",
       {Switch("zeta"), Text("beta"), Text("alpha", true), Text("gamma", true)},
       "skyrun nv grp cmd --alpha ALPHA --gamma GAMMA [--beta BETA] [--zeta]"},
      {"hidden flags are left out", {Text("cluster", true), hidden}, "skyrun nv grp cmd --cluster CLUSTER"},
      {"repeatable required", {Text("tag", true, "", true)}, "skyrun nv grp cmd --tag TAG [--tag TAG ...]"},
      {"repeatable optional", {Text("tag", false, "", true)}, "skyrun nv grp cmd [--tag TAG ...]"},
      {"one exclusive set after the ungrouped flags",
       {Text("two", false, "a y"), Text("zz"), Text("one", false, "a x")},
       "skyrun nv grp cmd [--zz ZZ] (--one ONE | --two TWO)"},
      {"alternatives of several flags, grouped flags lose brackets and marks",
       {Text("b", true, "g2", true), Text("a", false, "g2"), Switch("c", "g1")},
       "skyrun nv grp cmd (-a A -b B | -c)"},
      {"sets in key order",
       {Text("p", false, "k2 x"), Text("q", false, "k2 y"), Text("r", false, "k1 x"),
        Text("s", false, "k1 y")},
       "skyrun nv grp cmd (-r R | -s S) (-p P | -q Q)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsageOf(c.flags), c.want);
  }
  // With no path the words go straight from "skyrun nv" to the name.
  EXPECT_EQ(UsageOf({}, {}), "skyrun nv cmd");
}

TEST(UsageDecorator, KeepsAnExistingUsageAndTheFlagOrder) {
  cli::Command command;
  command.Name = "cmd";
  command.Usage = "given";
  UsageDecorator(command, {});
  EXPECT_EQ(command.Usage, "given");

  command.Usage.clear();
  // SortFlags would put the required "a" first, but only a copy is sorted, so command.Flags[0]
  // stays "b".
  command.Flags = {Text("b"), Text("a", true)};
  UsageDecorator(command, {});
  EXPECT_EQ(command.Flags[0]->Name, "b");
}

TEST(UsageDecorator, ExclusiveSetWithOneAlternativeIsFatal) {
  try {
    // Both flags share group "a x", so there is one alternative only; the fatal error is caught as
    // sdk::FatalError. The double space in the message comes from the set text starting with a
    // space.
    UsageOf({Text("one", false, "a x"), Text("two", false, "a x")});
    FAIL() << "no fatal error";
  } catch (const sdk::FatalError& e) {
    EXPECT_STREQ(e.what(),
                 "Exclusive flag group must have at least two distinct groups:  (--one ONE --two TWO)");
  }
}

TEST(SortFlags, GroupedThenRequiredThenTheRestByName) {
  // Grouped flags come first, g1 before g2, and in g1 the required "e" precedes "a". Then comes
  // the ungrouped required "c", then "d", "force" and "force, f" by name, "force" being a prefix
  // of "force, f".
  std::vector<cli::FlagPtr> flags = {
      Text("d"),          Text("c", true),       Text("b", false, "g2"), Text("a", false, "g1"),
      Switch("force, f"), Text("e", true, "g1"), Switch("force")};
  SortFlags(flags);
  std::vector<std::string> names;
  for (const auto& f : flags) names.push_back(f->Name);
  // Within a group the required flag still comes first (the earlier sort).
  EXPECT_THAT(names, ElementsAre("e", "a", "b", "c", "d", "force", "force, f"));

  // "g1" and "g2" contain no space, so both fall under the one empty set key, and count is the
  // three grouped flags.
  GroupedFlags grouped = ExtractGroupedFlags(flags);
  EXPECT_EQ(grouped.count, 3u);
  EXPECT_THAT(grouped.keys, ElementsAre(""));
  EXPECT_EQ(grouped.sets[""]["g1"].size(), 2u);
  EXPECT_EQ(grouped.sets[""]["g2"].size(), 1u);
}

TEST(StagePrefix, LabelsAndCategories) {
  sdk::terminal::SetColorsOn(false);
  struct Case {
    std::string category;
    std::string stage, category2, description;
  };
  // "other_1" is a valid \w marker, so its category is stripped though no label exists. "::no
  // marker" lacks the closing "::" and "be-ta" has a hyphen, so both stay unchanged.
  const std::vector<Case> cases = {
      {"::beta::Logging Commands", "beta", "Logging Commands", "[Beta] Desc"},
      {"::experimental::X", "experimental", "X", "[Experimental] Desc"},
      {"::deprecated::", "deprecated", "", "[Deprecated] Desc"},
      {"::other_1::Y", "other_1", "Y", "Desc"},
      {"Logging Commands", "", "Logging Commands", "Desc"},
      {"::no marker", "", "::no marker", "Desc"},
      {"::be-ta::Z", "", "::be-ta::Z", "Desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    cli::Command command;
    command.Category = c.category;
    EXPECT_EQ(RemoveStagePrefix(command), c.stage);
    EXPECT_EQ(command.Category, c.category2);
    // The category is restored because RemoveStagePrefix already stripped the marker, and
    // AnnotateDescription would otherwise find none.
    command.Category = c.category;
    command.Description = "Desc";
    AnnotateDescription(command);
    EXPECT_EQ(command.Description, c.description);
  }
  // With colors on, only the deprecated label is wrapped in escapes, and the description follows
  // the reset.
  sdk::terminal::SetColorsOn(true);
  cli::Command command;
  command.Category = "::deprecated::C";
  command.Description = "Desc";
  AnnotateDescription(command);
  EXPECT_EQ(command.Description, "\x1b[33m[Deprecated] \x1b[0mDesc");
  sdk::terminal::SetColorsOn(false);
}

TEST(PreparedCommands, StageLabelsOnlyWithAContextAndTopLevelOrder) {
  cli::Command leaf;
  leaf.Name = "leaf";
  leaf.Category = "::beta::Cat";
  leaf.Description = "Leaf.";
  cli::Command group;
  group.Name = "zgroup";
  group.Category = "::beta::Cat";
  group.Description = "Group.";
  group.Subcommands = {leaf};
  cli::Command help;
  help.Name = "help";
  cli::Command alpha;
  alpha.Name = "alpha";

  // Without a context no labels are added. The expected order puts "help" last, after "zgroup", so
  // the top-level sort is not plain alphabetical.
  auto bare = PreparedCommands(nullptr, {help, group, alpha});
  ASSERT_EQ(bare.size(), 3u);
  EXPECT_EQ(bare[0].Name, "alpha");
  EXPECT_EQ(bare[1].Name, "zgroup");
  EXPECT_EQ(bare[2].Name, "help");
  EXPECT_EQ(bare[1].Description, "Group.");
  // The leaf's path holds its group's name. "help" has no subcommands, so it is a leaf and gets a
  // usage line too.
  EXPECT_EQ(bare[1].Subcommands[0].Usage, "skyrun nv zgroup leaf");
  EXPECT_EQ(bare[2].Usage, "skyrun nv help");

  sdk::terminal::SetColorsOn(false);
  sdk::plugin::FakePluginContext context;
  // With a context both the group and its leaf are labelled, and the group's category loses its
  // marker.
  auto labelled = PreparedCommands(&context, {group});
  EXPECT_EQ(labelled[0].Description, "[Beta] Group.");
  EXPECT_EQ(labelled[0].Category, "Cat");
  EXPECT_EQ(labelled[0].Subcommands[0].Description, "[Beta] Leaf.");
}

class PreparedTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { flags::Reload(); }
};

TEST_F(PreparedTreeTest, UsageLinesOfEveryLeaf) {
  std::map<std::string, std::string> usages;
  // The tree is prepared without a context, then walked again with DecorateCommands as a leaf
  // visitor. Each key is the path words and the name joined by spaces.
  auto prepared = PreparedCommands(nullptr, CommandTree());
  DecorateCommands(prepared, {}, [&usages](cli::Command& command, const std::vector<std::string>& path) {
    std::string key;
    for (const auto& p : path) key += p + " ";
    usages[key + command.Name] = command.Usage;
  });
  // A subset of the leaves. Required flags come first, then optional ones by name, e.g. "[--force]
  // [--logdna-ingestion-key KEY] [--new-instance INSTANCE]".
  const std::map<std::string, std::string> want = {
      {"help", "skyrun nv help"},
      {"logging help", "skyrun nv logging help"},
      {"logging config create",
       "skyrun nv logging config create --cluster CLUSTER --instance INSTANCE [--logdna-ingestion-key KEY] "
       "[--private-endpoint]"},
      {"monitoring config create",
       "skyrun nv monitoring config create --cluster CLUSTER --instance INSTANCE [--private-endpoint] "
       "[--sysdig-access-key KEY]"},
      {"logging config show", "skyrun nv logging config show --cluster CLUSTER --instance INSTANCE [--output OUTPUT]"},
      {"logging config list", "skyrun nv logging config list --cluster CLUSTER [--output OUTPUT]"},
      {"logging config delete",
       "skyrun nv logging config delete --cluster CLUSTER --instance INSTANCE [--force]"},
      {"logging config replace",
       "skyrun nv logging config replace --cluster CLUSTER --instance INSTANCE [--force] "
       "[--logdna-ingestion-key "
       "KEY] [--new-instance INSTANCE]"},
      {"monitoring config replace",
       "skyrun nv monitoring config replace --cluster CLUSTER --instance INSTANCE [--force] [--new-instance "
       "INSTANCE] [--sysdig-access-key KEY]"},
      {"logging config enable private-endpoint",
       "skyrun nv logging config enable private-endpoint --cluster CLUSTER --instance INSTANCE [--force]"},
      {"monitoring config enable public-endpoint",
       "skyrun nv monitoring config enable public-endpoint --cluster CLUSTER --instance INSTANCE [--force]"},
      {"logging agent discover", "skyrun nv logging agent discover --cluster CLUSTER [--instance INSTANCE]"},
      {"monitoring agent discover",
       "skyrun nv monitoring agent discover --cluster CLUSTER [--instance INSTANCE]"},
      {"monitoring config enable help", "skyrun nv monitoring config enable help"},
  };
  for (const auto& [path, usage] : want) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(usages.count(path));
    EXPECT_EQ(usages[path], usage);
  }
  // The tree has 25 leaves in all, more than the map lists, so this catches added or lost leaves.
  EXPECT_EQ(usages.size(), 25u);
}

}  // namespace
}  // namespace plugin::commands
