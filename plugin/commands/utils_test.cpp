/*
 * Runs the helpers inside a real framework run of "logging config list", so they see the parsed
 * flags, the command and the help layout. The fixture forwards the list action to action_, which
 * each test sets through RunList. The last two tests either need no run or build their own apps.
 */
#include "plugin/commands/utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/app.h"
#include "plugin/commands/help_layouts.h"
#include "plugin/commands/tree.h"
#include "plugin/commands/usage.h"
#include "plugin/flags/flags.h"
#include "tests/support/fake_context.h"

namespace plugin::commands {
namespace {

// Runs "nv logging config list ..." with an action that calls fn.
class UtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flags::Reload();
    RegisterCommand();
    app_.Name = "skyrun nv";
    app_.Commands = PreparedCommands(nullptr, CommandTree());
    app_.Writer = &out_;
    // The fourth subcommand of the first group's first subgroup; the name check shows it is list.
    cli::Command& list = app_.Commands[0].Subcommands[0].Subcommands[3];
    EXPECT_EQ(list.Name, "list");
    // The action captures this, so action_ can change between runs.
    list.Action = [this](cli::Context& c) { return action_(c); };
  }

  sdk::Error RunList(std::vector<std::string> words, std::function<sdk::Error(cli::Context&)> fn) {
    action_ = std::move(fn);
    // The first word stands for the program name, as "x" does in the last test; the rest selects
    // the command.
    words.insert(words.begin(), {"nv", "logging", "config", "list"});
    return app_.Run(words);
  }

  cli::App app_;
  std::ostringstream out_;
  std::function<sdk::Error(cli::Context&)> action_;
};

TEST_F(UtilsTest, RequiredFlagValueIsTrimmed) {
  std::string value;
  // Tabs count as white space for the trim, so "  c1 \t" becomes "c1".
  ASSERT_FALSE(RunList({"--cluster", "  c1 \t"}, [&value](cli::Context& c) {
    auto v = GetRequiredFlagString(c, "cluster", "cluster name or ID");
    EXPECT_TRUE(v.ok());
    value = v.value();
    return sdk::Error();
  }));
  EXPECT_EQ(value, "c1");
}

TEST_F(UtilsTest, BlankValuePassesAsEmpty) {
  // "   " is a non-empty value, so neither default nor error applies, and it trims to "".
  ASSERT_FALSE(RunList({"--cluster", "   "}, [](cli::Context& c) {
    auto v = GetRequiredFlagString(c, "cluster", "cluster name or ID");
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(v.value(), "");
    return sdk::Error();
  }));
}

TEST_F(UtilsTest, DefaultsAndTheMissingFlagError) {
  struct Case {
    const char* name;
    FlagDefault defaultValue;
    bool ok;
    std::string want;
  };
  // An empty string default still succeeds. Having no default and passing the failIfAbsent marker
  // give the same usage error.
  const std::vector<Case> cases = {
      {"text default", std::string("dflt"), true, "dflt"},
      {"empty text default", std::string(""), true, ""},
      {"no default", std::monostate{}, false,
       "Incorrect usage. The '--cluster < cluster name or ID >' flag is required."},
      {"marker", failIfAbsent{}, false,
       "Incorrect usage. The '--cluster < cluster name or ID >' flag is required."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdk::Error error = RunList({}, [&c](cli::Context& context) -> sdk::Error {
      auto v = GetRequiredFlagString(context, "cluster", "cluster name or ID", c.defaultValue);
      if (!v.ok()) return v.error();
      EXPECT_EQ(v.value(), c.want);
      return {};
    });
    EXPECT_EQ(!error, c.ok);
    if (!c.ok) {
      EXPECT_EQ(error.Message(), c.want);
      EXPECT_NE(error.As<UsageError>(), nullptr);
    }
  }
}

TEST_F(UtilsTest, UnknownFlagNameReadsEmpty) {
  sdk::Error error = RunList({"--cluster", "c"}, [](cli::Context& c) -> sdk::Error {
    // list has no instance flag, so the value reads empty and the missing-flag error results.
    auto v = GetRequiredFlagString(c, "instance", "instance name or ID");
    return v.ok() ? sdk::Error() : v.error();
  });
  EXPECT_EQ(error.Message(), "Incorrect usage. The '--instance < instance name or ID >' flag is required.");
}

TEST_F(UtilsTest, UsageErrorPrintsTheRunningCommandsHelp) {
  sdk::Error error = RunList({}, [](cli::Context& c) { return IncorrectUsageError(c, ""); });
  ASSERT_NE(error.As<UsageError>(), nullptr);
  EXPECT_EQ(error.Message(), "Incorrect usage.");
  // Nothing is printed when the error is made. The help appears only when Usage is called, and
  // Usage returns an empty error.
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(error.As<UsageError>()->Usage(out_));
  EXPECT_EQ(out_.str(),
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

TEST(GetDisplayParameter, TrimsBlanksAndLeadingTabs) {
  struct Case {
    std::string in, want;
  };
  // Only spaces and leading tabs go: "\n a" keeps its newline and space, and "\ta\n" keeps its
  // trailing newline.
  const std::vector<Case> cases = {
      {"", "-"},        {" ", ""},        {"a", "a"}, {"  a b  ", "a b"}, {" \t\tx\t ", "x\t"},
      {"\ta\n", "a\n"}, {"\n a", "\n a"}, {"\t", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDisplayParameter(c.in), c.want) << ::testing::PrintToString(c.in);
}

TEST(SharedObjects, ReadFromTheMetadataMap) {
  cli::App app;
  auto context = std::make_shared<sdk::plugin::FakePluginContext>();
  std::istringstream in;
  std::ostringstream out, err;
  std::shared_ptr<sdk::terminal::UI> ui = sdk::terminal::NewUI(in, out, err);
  app.Metadata["ui"] = ui;
  app.Metadata["pluginContext"] = std::shared_ptr<sdk::plugin::PluginContext>(context);
  cli::Command leaf;
  leaf.Name = "leaf";
  bool checked = false;
  leaf.Action = [&](cli::Context& c) {
    EXPECT_EQ(GetUI(c), ui.get());
    EXPECT_EQ(GetPluginContext(c), context);
    checked = true;
    return sdk::Error();
  };
  app.Commands = {leaf};
  ASSERT_FALSE(app.Run({"x", "leaf"}));
  EXPECT_TRUE(checked);

  // An app without these metadata entries gives null from both getters.
  cli::App bare;
  leaf.Action = [&](cli::Context& c) {
    EXPECT_EQ(GetUI(c), nullptr);
    EXPECT_EQ(GetPluginContext(c), nullptr);
    return sdk::Error();
  };
  bare.Commands = {leaf};
  ASSERT_FALSE(bare.Run({"x", "leaf"}));
}

}  // namespace
}  // namespace plugin::commands
