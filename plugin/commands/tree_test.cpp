/*
 * Tests the tree that CommandTree returns after the flags are reloaded. It checks the tree's shape
 * by walking every list, the categories and descriptions each service gives, the flags of chosen
 * leaves in order, and the instance flag variants. It also checks the ls alias, that required
 * flags fail before any output, and NameSorter's order. At finds commands by a path of names and
 * throws on a missing one, so a wrong path fails the test instead of reading a null command.
 */
#include "plugin/commands/tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/app.h"
#include "plugin/flags/flag_types.h"
#include "plugin/flags/flags.h"
#include "sdk/terminal/ui.h"

namespace plugin::commands {
namespace {

using flags::UsageOf;
using ::testing::ElementsAre;

// lists counts each command list visited, the top one included.
struct TreeCounts {
  int groups = 0, leaves = 0, helps = 0, lists = 0;
};

// Walks depth first. Each help must be hidden with the single alias h, groups must have no action,
// leaves must have one, and nothing other than help may be hidden.
void Count(const std::vector<cli::Command>& list, TreeCounts& counts) {
  ++counts.lists;
  for (const cli::Command& command : list) {
    if (command.Name == "help") {
      ++counts.helps;
      EXPECT_TRUE(command.Hidden);
      EXPECT_THAT(command.Aliases, ElementsAre("h"));
    } else if (command.IsGroup()) {
      ++counts.groups;
      EXPECT_FALSE(command.Action);
    } else {
      ++counts.leaves;
      EXPECT_TRUE(command.Action) << command.Name;
    }
    EXPECT_FALSE(command.Hidden && command.Name != "help") << command.Name;
    if (command.IsGroup()) Count(command.Subcommands, counts);
  }
}

// found stays null for an empty path, so callers must give at least one name.
const cli::Command& At(const std::vector<cli::Command>& list, const std::vector<std::string>& path) {
  const std::vector<cli::Command>* level = &list;
  const cli::Command* found = nullptr;
  for (const std::string& word : path) {
    found = cli::FindCommand(*level, word);
    if (found == nullptr) throw std::runtime_error("no command " + word);
    level = &found->Subcommands;
  }
  return *found;
}

// Flag names as stored, so a flag with a short form reads like "force, f".
std::vector<std::string> FlagNames(const cli::Command& command) {
  std::vector<std::string> names;
  for (const cli::FlagPtr& flag : command.Flags) names.push_back(flag->Name);
  return names;
}

std::vector<std::string> CommandNames(const std::vector<cli::Command>& list) {
  std::vector<std::string> names;
  for (const cli::Command& command : list) names.push_back(command.Name);
  return names;
}

class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags::Reload();
    tree_ = CommandTree();
  }
  std::vector<cli::Command> tree_;
};

// Per service there are four groups (the service, config, enable, agent), giving 8. Leaves are 2
// under enable, 5 under config and 1 under agent, giving 16. Lists are the top one plus four per
// service, giving 9, and there is one help per list, also 9.
TEST_F(TreeTest, ShapeOfTheTree) {
  TreeCounts counts;
  Count(tree_, counts);
  EXPECT_EQ(counts.groups, 8);
  EXPECT_EQ(counts.leaves, 16);
  EXPECT_EQ(counts.helps, 9);
  EXPECT_EQ(counts.lists, 9);
  EXPECT_THAT(CommandNames(tree_), ElementsAre("logging", "monitoring", "help"));
  for (const char* group : {"logging", "monitoring"}) {
    SCOPED_TRACE(group);
    EXPECT_THAT(CommandNames(At(tree_, {group}).Subcommands), ElementsAre("config", "agent", "help"));
    EXPECT_THAT(CommandNames(At(tree_, {group, "config"}).Subcommands),
                ElementsAre("enable", "create", "show", "list", "delete", "replace", "help"));
    EXPECT_THAT(CommandNames(At(tree_, {group, "config", "enable"}).Subcommands),
                ElementsAre("private-endpoint", "public-endpoint", "help"));
    EXPECT_THAT(CommandNames(At(tree_, {group, "agent"}).Subcommands), ElementsAre("discover", "help"));
  }
}

// The same leaf shape gets each service's own category and wording.
TEST_F(TreeTest, CategoriesSelectTheVariant) {
  EXPECT_EQ(At(tree_, {"logging", "config", "enable", "public-endpoint"}).Category, "Logging Commands");
  EXPECT_EQ(At(tree_, {"monitoring", "agent"}).Category, "Monitoring Commands");
  EXPECT_EQ(At(tree_, {"monitoring", "config"}).Description,
            "Create a Sysdig monitoring configuration for a cluster.");
  EXPECT_EQ(At(tree_, {"logging", "config"}).Description, "Configure logging for the specified cluster.");
  EXPECT_EQ(At(tree_, {"monitoring", "config", "list"}).Description,
            "List existing Sysdig monitoring configurations for a cluster.");
  EXPECT_EQ(At(tree_, {"logging", "config", "enable", "private-endpoint"}).Description,
            "Use the LogDNA private endpoint for sending log data.");
}

// Flag order follows the lists ServiceGroup passes to each leaf, with the service's own key flag
// in create and replace.
TEST_F(TreeTest, LeafFlagsInOrder) {
  struct Case {
    std::vector<std::string> path;
    std::vector<std::string> flags;
  };
  const std::vector<Case> cases = {
      {{"logging", "config", "create"},
       {"cluster", "instance", "logdna-ingestion-key", "private-endpoint", "host"}},
      {{"monitoring", "config", "create"},
       {"cluster", "instance", "sysdig-access-key", "private-endpoint", "host"}},
      {{"logging", "config", "show"}, {"cluster", "instance", "host", "output"}},
      {{"logging", "config", "list"}, {"cluster", "host", "output"}},
      {{"monitoring", "config", "show"}, {"cluster", "instance", "host", "output"}},
      {{"logging", "config", "delete"}, {"cluster", "instance", "host", "force, f"}},
      {{"monitoring", "config", "replace"},
       {"cluster", "instance", "host", "force, f", "new-instance", "sysdig-access-key"}},
      {{"logging", "config", "enable", "private-endpoint"}, {"cluster", "instance", "host", "force, f"}},
      {{"monitoring", "agent", "discover"}, {"cluster", "instance", "host"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.back());
    EXPECT_EQ(FlagNames(At(tree_, c.path)), c.flags);
  }
}

// In create the order is cluster, instance, key, private-endpoint, host, so Flags[1] is the
// instance flag and Flags[4] is host.
TEST_F(TreeTest, InstanceFlagVariants) {
  const auto& monitoringCreate = At(tree_, {"monitoring", "config", "create"});
  EXPECT_EQ(monitoringCreate.Flags[1]->Usage,
            "Specify the name or ID of the Sysdig service instance that you want to use.");
  EXPECT_TRUE(UsageOf(*monitoringCreate.Flags[1]).Require);
  EXPECT_TRUE(monitoringCreate.Flags[4]->Hidden);

  // discover takes the optional LogDNA instance flag under both groups.
  for (const char* group : {"logging", "monitoring"}) {
    const auto& discover = At(tree_, {group, "agent", "discover"});
    EXPECT_EQ(discover.Flags[1]->Usage,
              "Specify the name or ID of the LogDNA service instance that you want to use.");
    EXPECT_FALSE(UsageOf(*discover.Flags[1]).Require);
  }
  EXPECT_EQ(At(tree_, {"monitoring", "agent", "discover"}).Description,
            "Discover an existing Sysdig monitoring agent of a cluster.");
}

// Leaf actions at the third level are swapped for a recorder, and list is among them, so running
// shows which command the words selected.
TEST_F(TreeTest, AliasLsSelectsList) {
  cli::App app;
  app.Commands = tree_;
  std::string ran;
  // Record which leaf a command line selects.
  for (cli::Command& group : app.Commands) {
    for (cli::Command& sub : group.Subcommands) {
      for (cli::Command& leaf : sub.Subcommands) {
        leaf.Action = [&ran](cli::Context& c) {
          ran = c.Command().Name + " " + c.String("cluster");
          return sdk::Error();
        };
      }
    }
  }
  // ls resolves to list; the recorded name is the command's own, not the alias.
  ASSERT_FALSE(app.Run({"nv", "logging", "config", "ls", "--cluster", "c1"}));
  EXPECT_EQ(ran, "list c1");
}

// The real actions run with a UI in the app metadata. Each case lacks one required flag and must
// fail with its usage message.
TEST_F(TreeTest, ActionsCheckRequiredFlagsFirst) {
  cli::App app;
  app.Commands = tree_;
  std::istringstream in;
  std::ostringstream out, err;
  app.Metadata["ui"] = std::shared_ptr<sdk::terminal::UI>(sdk::terminal::NewUI(in, out, err));
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"monitoring", "config", "create", "--cluster", "c"},
       "Incorrect usage. The '--instance < instance name or ID >' flag is required."},
      {{"logging", "config", "list"},
       "Incorrect usage. The '--cluster < cluster name or ID >' flag is required."},
      {{"logging", "config", "show", "--cluster", "c"},
       "Incorrect usage. The '--instance < instance name or ID >' flag is required."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "nv");
    EXPECT_EQ(app.Run(words).Message(), c.message) << ::testing::PrintToString(c.words);
  }
  // Nothing reached the output stream, so the flag check happens before list's progress line or
  // any other output.
  EXPECT_EQ(out.str(), "");
}

// help against help is false, which keeps the comparison irreflexive for sorting.
TEST(NameSorter, HelpLastOthersByName) {
  cli::Command help, a, b;
  help.Name = "help";
  a.Name = "alpha";
  b.Name = "beta";
  EXPECT_TRUE(NameSorter(a, b));
  EXPECT_FALSE(NameSorter(b, a));
  EXPECT_TRUE(NameSorter(b, help));
  EXPECT_FALSE(NameSorter(help, a));
  EXPECT_FALSE(NameSorter(help, help));
}

}  // namespace
}  // namespace plugin::commands
