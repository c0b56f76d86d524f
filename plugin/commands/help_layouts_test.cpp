/*
 * Runs command lines through an application built like the entry point's and compares whole help
 * texts. The texts cover the application, a group, a leaf reached through the help command, and
 * the unknown-word hook. Separate tests check the grouping of categories, a leaf layout with an
 * alias, argument usage and only hidden flags, the name ordering of SortCommands and
 * SortCategories, and where Register appends help.
 */
#include "plugin/commands/help_layouts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/app.h"
#include "plugin/commands/tree.h"
#include "plugin/commands/usage.h"
#include "plugin/flags/flags.h"

namespace plugin::commands {
namespace {

using ::testing::ElementsAre;

// Runs command lines through an application set up as the entry sets it up.
class HelpTest : public ::testing::Test {
 protected:
  // Flags are reloaded before the commands are prepared from the tree, so every test starts from
  // the same definitions.
  void SetUp() override {
    flags::Reload();
    app_.Name = "skyrun nv";
    app_.Description = flags::Texts().AppDescription;
    app_.EnableBashCompletion = true;
    app_.Commands = PreparedCommands(nullptr, CommandTree());
    app_.Writer = &out_;
    app_.ErrWriter = &err_;
    // Records the level's name and the unknown word, then prints the help of the level where the
    // word was not found.
    app_.CommandNotFound = [this](cli::Context& c, const std::string& word) {
      notFound_.push_back(c.Name() + " " + word);
      sdk::Error error = cli::ShowCommandHelp(c, c.Command().Name);
      EXPECT_FALSE(error);
    };
  }

  // "nv" is put in front of the given words. The output stream is cleared first, so the result
  // holds only this run's output.
  std::string Run(std::vector<std::string> words) {
    words.insert(words.begin(), "nv");
    out_.str("");
    sdk::Error error = app_.Run(words);
    EXPECT_FALSE(error) << error.Message();
    return out_.str();
  }

  cli::App app_;
  std::ostringstream out_, err_;
  std::vector<std::string> notFound_;
};

// The application help groups its two categories in preferred order and ends with the extra
// newline the application-help wrapper adds.
const char kAppHelp[] =
    "NAME:\n"
    "        skyrun nv - Manage logging and monitoring configurations in Tamsor Cloud Kubernetes Service "
    "clusters.\n"
    "USAGE:\n"
    "        skyrun nv command [arguments...] [command options]\n"
    "\n"
    "COMMANDS:\n"
    "\n"
    "Logging Commands:\n"
    "    logging   Manage LogDNA logging configurations for a cluster.\n"
    "\n"
    "Monitoring Commands:\n"
    "    monitoring   Manage Sysdig monitoring configurations for a cluster.\n"
    "\n"
    "Enter 'skyrun nv help [command]' for more information about a command.\n"
    "\n";

// One category only, so the list is flat and sorted: the alias appears as "list, ls" and the
// hidden help row is absent.
const char kConfigHelp[] =
    "NAME:\n"
    "        skyrun nv logging config - Configure logging for the specified cluster.\n"
    "USAGE:\n"
    "        skyrun nv logging config command [arguments...] [command options]\n"
    "\n"
    "COMMANDS:\n"
    "    create     Create a LogDNA logging configuration for a cluster.\n"
    "    delete     Delete a LogDNA logging configuration from a cluster.\n"
    "    enable     Enable configuration for the public or private observability endpoint.\n"
    "    list, ls   List existing LogDNA logging configurations for a cluster.\n"
    "    replace    Replace part of the LogDNA logging configuration of a cluster.\n"
    "    show       Show the details of an existing LogDNA logging configuration for a cluster.\n"
    "\n"
    "\n"
    "Enter 'skyrun nv logging config help [command]' for more information about a command.\n";

// The hidden host flag is left out of PARAMETERS, although the metadata lists it.
const char kDeleteHelp[] =
    "NAME:\n"
    "        delete - Delete a LogDNA logging configuration from a cluster.\n"
    "\n"
    "USAGE:\n"
    "        skyrun nv logging config delete --cluster CLUSTER --instance INSTANCE [--force]\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value   Specify the name or ID of the cluster that you want to use.\n"
    "    --instance value  Specify the name or ID of the LogDNA service instance that you want to use.\n"
    "    --force, -f       Force the command to run with no user prompts.\n"
    "\n";

// No words, "help" and its alias all take the top-level branch of the help action.
TEST_F(HelpTest, ApplicationHelp) {
  EXPECT_EQ(Run({}), kAppHelp);
  EXPECT_EQ(Run({"help"}), kAppHelp);
  EXPECT_EQ(Run({"h"}), kAppHelp);
}

TEST_F(HelpTest, GroupHelp) {
  EXPECT_EQ(Run({"logging", "config"}), kConfigHelp);
  EXPECT_EQ(Run({"logging", "config", "help"}), kConfigHelp);
  EXPECT_EQ(Run({"logging", "config", "h"}), kConfigHelp);
}

TEST_F(HelpTest, LeafHelpThroughTheHelpCommand) {
  EXPECT_EQ(Run({"logging", "config", "help", "delete"}), kDeleteHelp);
  // "ls" resolves to list, so the NAME line shows the command's own name.
  EXPECT_EQ(Run({"logging", "config", "help", "ls"}),
            "NAME:\n"
            "        list - List existing LogDNA logging configurations for a cluster.\n"
            "\n"
            "USAGE:\n"
            "        skyrun nv logging config list --cluster CLUSTER [--output OUTPUT]\n"
            "    \n"
            "PARAMETERS:\n"
            "    --cluster value  Specify the name or ID of the cluster that you want to use.\n"
            "    --output value   Specify json to print the result as one JSON document for scripts.\n"
            "\n");
}

// The hook sees the level's full name, and the printed text is that level's group help.
TEST_F(HelpTest, UnknownWordShowsTheLevel) {
  std::string text = Run({"logging", "bogus"});
  EXPECT_THAT(notFound_, ElementsAre("skyrun nv logging bogus"));
  EXPECT_EQ(text,
            "NAME:\n"
            "        skyrun nv logging - Manage LogDNA logging configurations for a cluster.\n"
            "USAGE:\n"
            "        skyrun nv logging command [arguments...] [command options]\n"
            "\n"
            "COMMANDS:\n"
            "    agent    Configure logging for the specified agent.\n"
            "    config   Configure logging for the specified cluster.\n"
            "\n"
            "\n"
            "Enter 'skyrun nv logging help [command]' for more information about a command.\n");
}

// Asking for help on an unknown word at the top level also reaches the hook.
TEST_F(HelpTest, HelpForAnUnknownWordGoesToTheHook) {
  Run({"help", "bogus"});
  EXPECT_THAT(notFound_, ElementsAre("skyrun nv bogus"));
}

// Calls RegisterCommand only to install the layouts; the application here has no help command of
// its own.
TEST(HelpLayouts, OtherCommandsAndHiddenOnlyCategories) {
  flags::Reload();
  RegisterCommand();
  cli::Command a, b, c, hidden;
  a.Name = "alpha";
  a.Description = "A.";
  b.Name = "beta";
  b.Category = "Zeta Commands";
  b.Description = "B.";
  c.Name = "gamma";
  c.Category = "Logging Commands";
  c.Description = "C.";
  hidden.Name = "secret";
  hidden.Category = "Hidden Commands";
  hidden.Hidden = true;
  cli::App app;
  app.Name = "tool";
  app.Description = "Tool.";
  // The hidden command is the only one in its category, so that category is not visible. The three
  // left make the listing grouped: Logging first as preferred, then the empty category as "Other
  // Commands", then Zeta.
  app.Commands = {a, b, c, hidden};
  std::ostringstream out;
  app.Writer = &out;
  ASSERT_FALSE(app.Run({"tool"}));
  EXPECT_EQ(out.str(),
            "NAME:\n        tool - Tool.\nUSAGE:\n        tool command [arguments...] [command options]\n\n"
            "COMMANDS:\n\nLogging Commands:\n    gamma   C.\n\nOther Commands:\n    alpha   A.\n\n"
            "Zeta Commands:\n    beta   B.\n\nEnter 'tool help [command]' for more information about a "
            "command.\n\n");
}

TEST(HelpLayouts, LeafWithShortNameArgsUsageAndOnlyHiddenFlags) {
  auto host = std::make_shared<cli::StringFlag>();
  host->Name = "host";
  host->Hidden = true;
  cli::Command command;
  command.Name = "run";
  command.ShortName = "r";
  command.ArgsUsage = "[target]";
  command.Description = "Run.";
  command.Usage = "tool run";
  command.Flags = {host};
  cli::HelpData data = cli::CommandHelpData(command);
  // Applies the leaf layout straight to help data built from a command, without running an
  // application.
  auto text = HelpTemplate()(data, cli::HelpFuncs{SortCategories, SortCommands});
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(),
            "NAME:\n        run - Run.\n\n[target]\n    ALIAS:\n    r\n\nUSAGE:\n        tool run\n    \n"
            "PARAMETERS:\n\n");
}

TEST(SortCommands, CaseFoldedThenExact) {
  cli::Command beta, alpha, lowerA, upperA, ab, abc;
  beta.Name = "Beta";
  alpha.Name = "alpha";
  lowerA.Name = "a";
  upperA.Name = "A";
  ab.Name = "ab";
  abc.Name = "Abc";
  auto names = [](const std::vector<const cli::Command*>& list) {
    std::vector<std::string> out;
    for (const auto* c : list) out.push_back(c->Name);
    return out;
  };
  EXPECT_THAT(names(SortCommands({&beta, &alpha})), ElementsAre("alpha", "Beta"));
  // "A" and "a" are equal once folded, so the exact character puts "A" first.
  EXPECT_THAT(names(SortCommands({&lowerA, &upperA})), ElementsAre("A", "a"));
  // Position by position: at the first differing position the exact
  // character decides before a later case-folded difference does.
  EXPECT_THAT(names(SortCommands({&ab, &abc})), ElementsAre("Abc", "ab"));
  EXPECT_TRUE(LexicographicLess("Ac", "aB"));
  EXPECT_TRUE(LexicographicLess("\xC3\x89tz", "\xC3\xA9t\xC3\xA9"));  // Étz < été
  // Case folding beyond ASCII: psi before Omega, though its bytes are larger.
  EXPECT_TRUE(LexicographicLess("\xCF\x88", "\xCE\xA9"));
  EXPECT_FALSE(LexicographicLess("same", "same"));
}

// The preferred two come first whatever their input position; then the empty name, "Alpha" and
// "beta" follow, since 'a' folds below 'b'.
TEST(SortCategories, PreferredFirstThenByName) {
  std::vector<cli::CommandCategory> categories = {
      {"beta", {}}, {"Monitoring Commands", {}}, {"Alpha", {}}, {"Logging Commands", {}}, {"", {}}};
  std::vector<std::string> names;
  for (const auto& c : SortCategories(categories)) names.push_back(c.Name);
  EXPECT_THAT(names, ElementsAre("Logging Commands", "Monitoring Commands", "", "Alpha", "beta"));
}

// Help is appended to the group's list and to its sub-list but not to the leaf, and an empty list
// stays empty.
TEST(Register, AppendsHelpToEveryNonEmptyList) {
  cli::Command leaf, group;
  leaf.Name = "leaf";
  group.Name = "group";
  group.Subcommands = {leaf};
  auto list = Register({group});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Name, "help");
  ASSERT_EQ(list[0].Subcommands.size(), 2u);
  EXPECT_EQ(list[0].Subcommands[1].Name, "help");
  EXPECT_TRUE(list[0].Subcommands[0].Subcommands.empty());
  EXPECT_TRUE(Register({}).empty());
}

}  // namespace
}  // namespace plugin::commands
