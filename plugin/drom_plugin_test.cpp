/*
 * Tests DromPlugin's metadata, version check, exit statuses, output streams and handling of fatal
 * errors. The fixture builds the plugin with string streams for the UI and for plain output. Its
 * exit hook throws Exited, so a test can read the status. Its context factory hands back the
 * shared context_, and its version-check hook only counts calls. The Run helpers set the command
 * namespace on context_ and turn a normal return into -1 and a thrown Exited into its code. Tests
 * that change process-wide state (the plugin version or cli::ProcessArgs()) restore it before they
 * end.
 */
#include "plugin/drom_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/app.h"
#include "plugin/settings/plugin_version.h"
#include "sdk/errors/error.h"
#include "sdk/plugin/fake_context.h"

namespace plugin {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The exit hook of a test: records the status and unwinds the run, as the
// real exit would end it.
struct Exited {
  // The status handed to the exit hook, which Run returns.
  int code;
};

// A context whose CLIName raises a fatal error with the given text, so a run fails as soon as it
// asks for the host name.
class FatalContext : public sdk::plugin::FakePluginContext {
 public:
  explicit FatalContext(std::string text) : text_(std::move(text)) {}
  // sdk::Fatal throws sdk::FatalError, as the version test shows, so no return value is reached.
  std::string CLIName() override { sdk::Fatal(text_); }

 private:
  std::string text_;
};

class DromPluginTest : public ::testing::Test {
 protected:
  DromPluginTest() {
    // Unsetting the trace variables keeps the runs independent of the environment the tests start
    // in.
    unsetenv("SKYRUN_TRACE");
    unsetenv("ZEPHRA_TRACE");
    // en_US uses the message IDs as texts, so assertions can compare plain English.
    context_->locale = "en_US";
    DromPluginOptions options;
    options.ui = sdk::terminal::NewUI(in_, uiOut_, uiErr_);
    options.out = &out_;
    options.err = &err_;
    // Throwing unwinds out of the plugin the way a real exit would end the process; Run below
    // catches it.
    options.exit = [](int code) { throw Exited{code}; };
    // Records the name the plugin asks for and returns the same context every time, so fields set
    // on context_ before a run are the ones the run sees.
    options.initPluginContext = [this](const std::string& name) {
      initName_ = name;
      return context_;
    };
    // Counting lets tests see whether, and how often, a run performed the version check.
    options.checkPluginVersion = [this](sdk::plugin::PluginContext&, sdk::terminal::UI&) {
      ++versionChecks_;
    };
    plugin_ = std::make_unique<DromPlugin>(std::move(options));
  }

  // The exit status, or -1 when Run returned normally.
  int Run(std::shared_ptr<sdk::plugin::PluginContext> context, std::vector<std::string> args) {
    // A normal return gives -1, which no exit status uses in these tests, so the two outcomes stay
    // distinct.
    try {
      plugin_->Run(std::move(context), std::move(args));
      return -1;
    } catch (const Exited& exited) {
      return exited.code;
    }
  }
  int Run(const std::string& ns, std::vector<std::string> args) {
    // The namespace the host would pass, e.g. "nv logging config"; args are only the words after
    // it.
    context_->commandNamespace = ns;
    return Run(context_, std::move(args));
  }

  // Shared with the plugin through initPluginContext; tests set its locale, notices, cliName and
  // namespace before a run.
  std::shared_ptr<sdk::plugin::FakePluginContext> context_ =
      std::make_shared<sdk::plugin::FakePluginContext>();
  std::istringstream in_;
  // uiErr_ receives the FAILED blocks; out_ gets help, candidates and fatal texts; err_ gets
  // notices and unknown-command messages.
  std::ostringstream uiOut_, uiErr_, out_, err_;
  std::string initName_;
  int versionChecks_ = 0;
  std::unique_ptr<DromPlugin> plugin_;
};

// GetMetadata creates the context under the plug-in name, so initName_ is set even without a Run.
TEST_F(DromPluginTest, Metadata) {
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

// Each bad version must raise a fatal error quoting it. A prerelease suffix is accepted and
// dropped, so 2.3.4-rc.1 gives 2.3.4.
TEST_F(DromPluginTest, VersionMustBeSemantic) {
  for (const char* bad : {"1.0", "v1.0.61", ""}) {
    SCOPED_TRACE(bad);
    settings::SetPluginVersion(bad);
    try {
      plugin_->GetMetadata();
      ADD_FAILURE() << "no fatal error";
    } catch (const sdk::FatalError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("plugin version '") + bad + "' is not a valid semver");
    }
  }
  settings::SetPluginVersion("2.3.4-rc.1");
  EXPECT_EQ(plugin_->GetMetadata().Version, (sdk::plugin::VersionType{2, 3, 4}));
  // The setting is process-wide, so the built-in version is restored for the tests that follow.
  settings::SetPluginVersion(settings::kPluginVersion);
}

TEST_F(DromPluginTest, SuccessReturnsWithoutExit) {
  // A successful command returns normally, the exit hook is never called, and Run gives -1.
  EXPECT_EQ(Run("nv", {"help"}), -1);
  EXPECT_THAT(out_.str(), HasSubstr("Enter 'skyrun nv help [command]'"));
  EXPECT_EQ(versionChecks_, 1);
  EXPECT_THAT(uiErr_.str(), IsEmpty());
}

// Files the update check set aside are told about after it, on standard error.
TEST_F(DromPluginTest, NoticesOfTheUpdateCheckFollowIt) {
  const std::string notice = "Could not read /x/config.json as a JSON object; kept it as /x/c and wrote a new one.\n";
  // The queued notice must appear on err_ exactly once after the run, and the queue must be left
  // empty.
  context_->notices = {notice};
  EXPECT_EQ(Run("nv", {"help"}), -1);
  EXPECT_EQ(versionChecks_, 1);
  EXPECT_EQ(err_.str(), notice);
  EXPECT_TRUE(context_->notices.empty());
}

// A completion request prints candidates only: the update check would put
// its notice among them, use it up, and stall every TAB on a slow listing.
TEST_F(DromPluginTest, CompletionRequestSkipsTheUpdateCheck) {
  // ProcessArgs is process-wide, so it is restored before any expectation can fail.
  std::vector<std::string> saved = cli::ProcessArgs();
  cli::ProcessArgs() = {"norvane-service", "logging", cli::kCompletionMarker};
  context_->notices = {"a notice\n"};
  const int status = Run("nv", {"logging", cli::kCompletionMarker});
  cli::ProcessArgs() = saved;
  // For a completion run, either a normal return or exit 0 counts as success.
  EXPECT_TRUE(status == -1 || status == 0) << status;
  EXPECT_EQ(versionChecks_, 0);
  // The candidates after "logging", one per line, with no notice among them.
  EXPECT_EQ(out_.str(), "config\nagent\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(DromPluginTest, ApplicationNameFollowsTheHostName) {
  context_->cliName = "myhost";
  // With no arguments the application help is printed, and its usage line uses the host's name.
  EXPECT_EQ(Run("nv", {}), -1);
  EXPECT_THAT(out_.str(), HasSubstr("        myhost nv - Manage"));
}

TEST_F(DromPluginTest, ExitStatuses) {
  struct Case {
    const char* name;
    std::string ns;
    std::vector<std::string> args;
    int status;
    std::string failed;  // the FAILED block's message, empty for none
  };
  // Usage errors exit 2 and a failed command exits 1. An unknown word returns normally after a
  // message on err_.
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
      {"unknown word", "nv logging", {"nope"}, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // uiErr_ is cleared for each case so that each FAILED block is compared alone; out_ and err_
    // keep accumulating.
    uiErr_.str("");
    EXPECT_EQ(Run(c.ns, c.args), c.status);
    EXPECT_EQ(uiErr_.str(), c.failed.empty() ? "" : "FAILED\n" + c.failed + "\n\n");
  }
  // err_ holds the output of all cases, and only the unknown word wrote to it.
  EXPECT_EQ(err_.str(), "Command not found: 'skyrun nv logging nope'\n\n");
}

TEST_F(DromPluginTest, UsageErrorPrintsTheCommandHelp) {
  // A usage error also prints the command help. The required --cluster appears without brackets,
  // while --output keeps them.
  EXPECT_EQ(Run("nv logging config", {"list"}), 2);
  EXPECT_THAT(out_.str(), HasSubstr("        skyrun nv logging config list --cluster CLUSTER [--output OUTPUT]\n"));
}

TEST_F(DromPluginTest, RecoveryGuard) {
  // An integer text is the exit status and nothing is printed.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("7"), {}), 7);
  // The leading plus is accepted, so "+3" parses to status 3.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("+3"), {}), 3);
  EXPECT_EQ(out_.str(), "");
  // Any other text is printed on standard output with status 1.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("configuration error: broken"), {}), 1);
  // "7 apples" is not an integer as a whole, so it is printed and the status is 1.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("7 apples"), {}), 1);
  EXPECT_EQ(out_.str(), "configuration error: broken\n7 apples\n");
  // Control characters from outside are escaped; the program's own colours stay.
  out_.str("");
  // Control sequences around the path come out as backslash escapes, while the colour codes around
  // "red" pass through unchanged.
  EXPECT_EQ(Run(std::make_shared<FatalContext>("error: /tmp/\x1b]0;owned\a\x1b[2J \x1b[31mred\x1b[0m"), {}), 1);
  EXPECT_EQ(out_.str(), "error: /tmp/\\x1b]0;owned\\a\\x1b[2J \x1b[31mred\x1b[0m\n");
}

}  // namespace
}  // namespace plugin
