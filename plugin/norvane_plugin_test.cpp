#include "plugin/norvane_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include "cli/app.h"
#include "plugin/settings/plugin_version.h"
#include "sdk/errors/error.h"
#include "tests/support/fake_context.h"
#include "sdk/plugin/metadata.h"
#include "sdk/terminal/colors.h"

namespace plugin {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::string_literals;

// The exit hook of a test: records the status and unwinds the run, as the
// real exit would end it.
struct Exited {
  int code;
};

class FatalContext : public sdk::plugin::FakePluginContext {
 public:
  explicit FatalContext(std::string text) : text_(std::move(text)) {}
  std::string CLIName() override { sdk::Fatal(text_); }

 private:
  std::string text_;
};

// Raises something other than a fatal error in the middle of a command run.
class ThrowingContext : public sdk::plugin::FakePluginContext {
 public:
  explicit ThrowingContext(std::function<void()> raise) : raise_(std::move(raise)) {}
  std::string CLIName() override {
    raise_();
    return "skyrun";
  }

 private:
  std::function<void()> raise_;
};

class NorvanePluginTest : public ::testing::Test {
 protected:
  NorvanePluginTest() {
    unsetenv("SKYRUN_TRACE");
    unsetenv("ZEPHRA_TRACE");
    unsetenv("SKYRUN_COLOR");
    unsetenv("ZEPHRA_COLOR");
    context_->locale = "en_US";
    context_->colorEnabled = "false";
    NorvanePluginOptions options;
    options.ui = sdk::terminal::NewUI(in_, uiOut_, uiErr_);
    options.out = &out_;
    options.err = &err_;
    options.exit = [](int code) { throw Exited{code}; };
    options.initPluginContext = [this](const std::string& name) {
      initName_ = name;
      return context_;
    };
    options.checkPluginVersion = [this](sdk::plugin::PluginContext&, sdk::terminal::UI&) {
      ++versionChecks_;
    };
    plugin_ = std::make_unique<NorvanePlugin>(std::move(options));
  }

  // The exit status, or -1 when Run returned normally.
  int Run(std::shared_ptr<sdk::plugin::PluginContext> context, std::vector<std::string> args) {
    try {
      plugin_->Run(std::move(context), std::move(args));
      return -1;
    } catch (const Exited& exited) {
      return exited.code;
    }
  }
  int Run(const std::string& ns, std::vector<std::string> args) {
    context_->commandNamespace = ns;
    return Run(context_, std::move(args));
  }

  std::shared_ptr<sdk::plugin::FakePluginContext> context_ =
      std::make_shared<sdk::plugin::FakePluginContext>();
  std::istringstream in_;
  std::ostringstream uiOut_, uiErr_, out_, err_;
  std::string initName_;
  int versionChecks_ = 0;
  std::unique_ptr<NorvanePlugin> plugin_;
};

TEST_F(NorvanePluginTest, Metadata) {
  sdk::plugin::PluginMetadata m = plugin_->GetMetadata();
  EXPECT_EQ(initName_, "norvane-service");
  EXPECT_EQ(m.Name, "norvane-service");
  ASSERT_TRUE(m.Aliases.has_value());
  EXPECT_THAT(*m.Aliases, ::testing::ElementsAre("nv"));
  EXPECT_EQ(m.Version, (sdk::plugin::VersionType{1, 0, 61}));
  EXPECT_EQ(m.MinCliVersion, (sdk::plugin::VersionType{0, 18, 2}));
  EXPECT_EQ(m.SDKVersion, (sdk::plugin::VersionType{0, 0, 0}));
  EXPECT_TRUE(m.DelegateBashCompletion);
  EXPECT_EQ(m.Namespaces->size(), 9u);
  EXPECT_EQ(m.Commands->size(), 25u);
}

// A command run's record is the whole one without the lists it never reads.
TEST_F(NorvanePluginTest, RunMetadataLeavesOutOnlyTheCommandLists) {
  sdk::plugin::PluginMetadata whole = plugin_->GetMetadata();
  sdk::plugin::PluginMetadata run = plugin_->GetMetadataForRun();
  EXPECT_EQ(initName_, "norvane-service");
  EXPECT_FALSE(run.Namespaces.has_value());
  EXPECT_FALSE(run.Commands.has_value());
  whole.Namespaces.reset();
  whole.Commands.reset();
  EXPECT_EQ(sdk::plugin::NamedText(run), sdk::plugin::NamedText(whole));
}

TEST_F(NorvanePluginTest, VersionMustBeSemantic) {
  for (const char* bad : {"1.0", "v1.0.61", ""}) {
    SCOPED_TRACE(bad);
    settings::SetPluginVersion(bad);
    // Both forms check it: a run must not start under a broken version.
    for (auto form : {&NorvanePlugin::GetMetadata, &NorvanePlugin::GetMetadataForRun}) {
      try {
        ((*plugin_).*form)();
        ADD_FAILURE() << "no fatal error";
      } catch (const sdk::FatalError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("plugin version '") + bad + "' is not a valid semver");
      }
    }
  }
  settings::SetPluginVersion("2.3.4-rc.1");
  EXPECT_EQ(plugin_->GetMetadata().Version, (sdk::plugin::VersionType{2, 3, 4}));
  settings::SetPluginVersion(settings::kPluginVersion);
}

TEST_F(NorvanePluginTest, SuccessReturnsWithoutExit) {
  EXPECT_EQ(Run("nv", {"help"}), -1);
  EXPECT_THAT(out_.str(), HasSubstr("Enter 'skyrun nv help [command]'"));
  EXPECT_EQ(versionChecks_, 1);
  EXPECT_THAT(uiErr_.str(), IsEmpty());
}

// Files the update check set aside are told about after it, on standard error.
TEST_F(NorvanePluginTest, NoticesOfTheUpdateCheckFollowIt) {
  const std::string notice = "Could not read /x/config.json as a JSON object; kept it as /x/c and wrote a new one.\n";
  context_->notices = {notice};
  EXPECT_EQ(Run("nv", {"help"}), -1);
  EXPECT_EQ(versionChecks_, 1);
  EXPECT_EQ(err_.str(), notice);
  EXPECT_TRUE(context_->notices.empty());
}

// A completion request prints candidates only: the update check would put
// its notice among them, use it up, and stall every TAB on a slow listing.
TEST_F(NorvanePluginTest, CompletionRequestSkipsTheUpdateCheck) {
  std::vector<std::string> saved = cli::ProcessArgs();
  cli::ProcessArgs() = {"norvane-service", "logging", cli::kCompletionMarker};
  context_->notices = {"a notice\n"};
  const int status = Run("nv", {"logging", cli::kCompletionMarker});
  cli::ProcessArgs() = saved;
  EXPECT_TRUE(status == -1 || status == 0) << status;
  EXPECT_EQ(versionChecks_, 0);
  EXPECT_EQ(out_.str(), "config\nagent\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(NorvanePluginTest, ApplicationNameFollowsTheHostName) {
  context_->cliName = "myhost";
  EXPECT_EQ(Run("nv", {}), -1);
  EXPECT_THAT(out_.str(), HasSubstr("        myhost nv - Manage"));
}

TEST_F(NorvanePluginTest, ExitStatuses) {
  struct Case {
    const char* name;
    std::string ns;
    std::vector<std::string> args;
    int status;
    std::string failed;  // the FAILED block's message, empty for none
  };
  const std::vector<Case> cases = {
      {"usage error",
       "nv logging config",
       {"list"},
       2,
       "Incorrect usage. The '--cluster < cluster name or ID >' flag is required."},
      {"refused flag",
       "nv",
       {"logging", "config", "list", "-x"},
       2,
       "Incorrect usage. flag provided but not defined: -x"},
      {"failed command",
       "nv logging config",
       {"delete", "--cluster", "c", "--instance", "i"},
       1,
       "Operation cancelled"},
      // A typo fails as a usage error does.
      {"unknown word", "nv logging", {"nope"}, 2, ""},
      {"help flag", "nv logging config", {"list", "--help"}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uiErr_.str("");
    EXPECT_EQ(Run(c.ns, c.args), c.status);
    EXPECT_EQ(uiErr_.str(), c.failed.empty() ? "" : "FAILED\n" + c.failed + "\n\n");
  }
  EXPECT_EQ(err_.str(), "Command not found: 'skyrun nv logging nope'\n\n");
}

// A mistyped word anywhere in the tree: the message on standard error, the
// help of the level on standard output, status 2 as for a usage error.
TEST_F(NorvanePluginTest, UnknownCommandWordIsAUsageFailure) {
  EXPECT_EQ(Run("nv", {"logging", "help"}), -1);
  const std::string loggingHelp = out_.str();
  out_.str("");
  EXPECT_EQ(Run("nv", {"logging", "confg", "list"}), 2);
  EXPECT_EQ(err_.str(), "Command not found: 'skyrun nv logging confg'\n\n");
  EXPECT_EQ(out_.str(), loggingHelp);
  EXPECT_THAT(uiErr_.str(), IsEmpty());
  // So is an unknown topic of the help command.
  err_.str("");
  EXPECT_EQ(Run("nv logging config", {"help", "lst"}), 2);
  EXPECT_EQ(err_.str(), "Command not found: 'skyrun nv logging config lst'\n\n");
}

// "--help" and "-h" print what the help command prints for that level, on
// standard output, and the run succeeds.
TEST_F(NorvanePluginTest, HelpFlagsShowTheHelpOfTheirLevel) {
  struct Case {
    std::string ns;
    std::vector<std::string> args;
    std::vector<std::string> helpArgs;  // the same help through the help command
  };
  const std::vector<Case> cases = {
      {"nv logging config", {"list", "--help"}, {"help", "list"}},
      {"nv logging config", {"ls", "-h"}, {"help", "list"}},
      {"nv", {"monitoring", "config", "create", "--cluster", "c", "-h"}, {"monitoring", "config", "help", "create"}},
      {"nv logging config enable", {"private-endpoint", "--help"}, {"help", "private-endpoint"}},
      {"nv logging config", {"--help"}, {"help"}},
      {"nv", {"logging", "-h"}, {"logging", "help"}},
      {"nv", {"--help"}, {"help"}},
      {"nv", {"-h"}, {"help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    out_.str("");
    ASSERT_EQ(Run(c.ns, c.helpArgs), -1);
    const std::string want = out_.str();
    ASSERT_THAT(want, HasSubstr("NAME:"));
    out_.str("");
    EXPECT_EQ(Run(c.ns, c.args), -1);
    EXPECT_EQ(out_.str(), want);
    EXPECT_THAT(err_.str(), IsEmpty());
    EXPECT_THAT(uiErr_.str(), IsEmpty());
  }
  // The flags are in no help text, usage line or metadata.
  EXPECT_THAT(out_.str(), Not(HasSubstr("--help")));
  const sdk::plugin::PluginMetadata metadata = plugin_->GetMetadata();
  for (const sdk::plugin::Command& command : *metadata.Commands) {
    EXPECT_THAT(command.Usage, Not(HasSubstr("-h")));
    for (const sdk::plugin::Flag& flag : *command.Flags) EXPECT_NE(flag.Name, "help");
  }
}

TEST_F(NorvanePluginTest, ColoursFollowTheHostFileSetting) {
  const bool saved = sdk::terminal::ColorsOn();
  for (const char* setting : {"true", "false"}) {
    SCOPED_TRACE(setting);
    context_->colorEnabled = setting;
    uiErr_.str("");
    EXPECT_EQ(Run("nv logging config", {"delete", "--cluster", "c", "--instance", "i"}), 1);
    EXPECT_EQ(uiErr_.str(), std::string(setting) == "true" ? "\x1b[31;1mFAILED\x1b[0m\nOperation cancelled\n\n"
                                                            : "FAILED\nOperation cancelled\n\n");
  }
  sdk::terminal::SetColorsOn(saved);
}

TEST_F(NorvanePluginTest, UsageErrorPrintsTheCommandHelp) {
  EXPECT_EQ(Run("nv logging config", {"list"}), 2);
  EXPECT_THAT(out_.str(), HasSubstr("        skyrun nv logging config list --cluster CLUSTER [--output OUTPUT]\n"));
}

TEST_F(NorvanePluginTest, RecoveryGuard) {
  // An integer text is the exit status and nothing is printed.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("7"), {}), 7);
  EXPECT_EQ(Run(std::make_shared<FatalContext>("+3"), {}), 3);
  EXPECT_EQ(out_.str(), "");
  // Any other text is printed on standard output with status 1.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("configuration error: broken"), {}), 1);
  EXPECT_EQ(Run(std::make_shared<FatalContext>("7 apples"), {}), 1);
  EXPECT_EQ(out_.str(), "configuration error: broken\n7 apples\n");
  // Control characters from outside are escaped; the program's own colours stay.
  out_.str("");
  EXPECT_EQ(Run(std::make_shared<FatalContext>("error: /tmp/\x1b]0;owned\a\x1b[2J \x1b[31mred\x1b[0m"), {}), 1);
  EXPECT_EQ(out_.str(), "error: /tmp/\\x1b]0;owned\\a\\x1b[2J \x1b[31mred\x1b[0m\n");
  // A NUL byte does not cut the text short.
  out_.str("");
  EXPECT_EQ(Run(std::make_shared<FatalContext>("bad name: a\0b tail"s), {}), 1);
  EXPECT_EQ(out_.str(), "bad name: a\\x00b tail\n");
  EXPECT_THAT(uiErr_.str(), IsEmpty());
}

// With --output json standard output holds the document only: the guard's
// text goes to standard error, in every spelling of the flag.
TEST_F(NorvanePluginTest, WithJSONStandardOutputHoldsNothingElse) {
  const std::vector<std::string> asksForJSON[] = {
      {"list", "--cluster", "c", "--output", "json"},
      {"show", "--output=json", "--cluster", "c", "--instance", "i"},
      {"list", "-output", "json"},
  };
  for (const auto& args : asksForJSON) {
    SCOPED_TRACE(args[1]);
    out_.str("");
    err_.str("");
    EXPECT_EQ(Run(std::make_shared<FatalContext>("mkdir /home/u/.skyrun/plugins: permission denied"), args), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "mkdir /home/u/.skyrun/plugins: permission denied\n");
  }
  // So does the help after a usage error; the FAILED block stays where it is.
  out_.str("");
  err_.str("");
  EXPECT_EQ(Run("nv logging config", {"list", "--output", "json"}), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(uiOut_.str(), "");
  EXPECT_THAT(err_.str(), HasSubstr("USAGE:"));
  EXPECT_THAT(uiErr_.str(), HasSubstr("FAILED\nIncorrect usage."));
  // The text form keeps its place.
  out_.str("");
  err_.str("");
  EXPECT_EQ(Run(std::make_shared<FatalContext>("broken"), {"list", "--cluster", "c", "--output", "text"}), 1);
  EXPECT_EQ(out_.str(), "broken\n");
  EXPECT_EQ(err_.str(), "");
}

// Whatever else escapes a command run fails it with a FAILED block and
// status 1, instead of aborting the process.
TEST_F(NorvanePluginTest, RecoveryGuardCatchesEveryException) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string failed;
  };
  const std::vector<Case> cases = {
      {"allocation failure", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
      {"a library's exception", [] { throw std::out_of_range("vector index 9\x1b[2J"); },
       "vector index 9\\x1b[2J"},
      {"not an exception type", [] { throw 42; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    out_.str("");
    uiErr_.str("");
    EXPECT_EQ(Run(std::make_shared<ThrowingContext>(c.raise), {"help"}), 1);
    EXPECT_EQ(uiErr_.str(), "FAILED\n" + c.failed + "\n\n");
    EXPECT_THAT(out_.str(), IsEmpty());
  }
}

}  // namespace
}  // namespace plugin
