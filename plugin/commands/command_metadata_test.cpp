/*
 * Checks the metadata the host receives for the prepared command tree. It checks the namespace
 * order (groups innermost first, the root last) and the depth-first order of the namespace:command
 * pairs, where each level's commands end with its help. It also checks that aliases and flags are
 * absent rather than empty where a command has none, and how flag names, switches and the help
 * command are reported.
 */
#include "plugin/commands/command_metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugin/commands/tree.h"
#include "plugin/flags/flags.h"

namespace plugin::commands {
namespace {

using ::testing::ElementsAre;

class CommandMetadataTest : public ::testing::Test {
 protected:
  // Reloads the shared flag definitions, so each test builds its tree from freshly loaded flags.
  void SetUp() override { flags::Reload(); }
};

TEST_F(CommandMetadataTest, HostCommandDefinition) {
  auto [namespaces, commands] = GetPluginCommandDefinition(CommandTree());
  std::vector<std::string> names;
  for (const auto& ns : namespaces) names.push_back(ns.Name);
  EXPECT_THAT(names, ElementsAre("nv logging config enable", "nv logging config", "nv logging agent",
                                 "nv logging", "nv monitoring config enable", "nv monitoring config",
                                 "nv monitoring agent", "nv monitoring", "nv"));
  // An innermost group without aliases has no alias list at all, while the root, checked below,
  // has one that is present and empty.
  EXPECT_FALSE(namespaces[0].Aliases.has_value());
  EXPECT_EQ(namespaces[3].Description, "Manage LogDNA logging configurations for a cluster.");
  ASSERT_TRUE(namespaces.back().Aliases.has_value());
  EXPECT_TRUE(namespaces.back().Aliases->empty());
  EXPECT_EQ(namespaces.back().Description,
            "Manage logging and monitoring configurations for Tamsor Cloud Kubernetes Service clusters.");

  std::vector<std::string> placed;
  for (const auto& c : commands) placed.push_back(c.Namespace + ":" + c.Name);
  EXPECT_THAT(
      placed,
      ElementsAre("nv logging config enable:private-endpoint", "nv logging config enable:public-endpoint",
                  "nv logging config enable:help", "nv logging config:create", "nv logging config:show",
                  "nv logging config:list", "nv logging config:delete", "nv logging config:replace",
                  "nv logging config:help", "nv logging agent:discover", "nv logging agent:help",
                  "nv logging:help", "nv monitoring config enable:private-endpoint",
                  "nv monitoring config enable:public-endpoint", "nv monitoring config enable:help",
                  "nv monitoring config:create", "nv monitoring config:show", "nv monitoring config:list",
                  "nv monitoring config:delete", "nv monitoring config:replace", "nv monitoring config:help",
                  "nv monitoring agent:discover", "nv monitoring agent:help", "nv monitoring:help",
                  "nv:help"));

  // Index 5 is "nv logging config:list": the enable group's three entries, then create, show and
  // list.
  const sdk::plugin::Command& list = commands[5];
  ASSERT_TRUE(list.Aliases.has_value());
  EXPECT_THAT(*list.Aliases, ElementsAre("ls"));
  const sdk::plugin::Command& remove = commands[6];
  // Delete has no aliases, so the optional stays unset instead of holding an empty list.
  EXPECT_FALSE(remove.Aliases.has_value());
  ASSERT_TRUE(remove.Flags.has_value());
  ASSERT_EQ(remove.Flags->size(), 4u);
  EXPECT_EQ((*remove.Flags)[2].Name, "host");  // hidden in help, listed here
  EXPECT_FALSE((*remove.Flags)[2].Hidden);
  EXPECT_TRUE((*remove.Flags)[2].HasValue);
  // A flag's short name is joined to its name with ", ", and a switch reports that it takes no
  // value.
  EXPECT_EQ((*remove.Flags)[3].Name, "force, f");
  EXPECT_FALSE((*remove.Flags)[3].HasValue);
  // The last command is the root's help. It has an empty but present flag list and a usage made
  // from the application name. It is reported as not hidden, although the help command itself is
  // built hidden.
  const sdk::plugin::Command& help = commands.back();
  ASSERT_TRUE(help.Flags.has_value());
  EXPECT_TRUE(help.Flags->empty());
  EXPECT_EQ(help.Usage, "skyrun nv help");
  EXPECT_EQ(help.Description, "Show help");
  EXPECT_FALSE(help.Hidden);
}

}  // namespace
}  // namespace plugin::commands
