/*
 * Tests the command-line application against a small fixture tree. The leaf actions call Record,
 * which copies what their context exposes into fixture fields, and each test asserts on those
 * fields, on the returned error and on the captured output. Completion tests go through Complete,
 * which places the line in the process-wide argument list as well as passing it to Run. Separate
 * tests check the column aligner by display width and the help renderer's handling of a failing
 * layout.
 */
#include "cli/app.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/align.h"
#include "cli/help.h"

namespace cli {
namespace {

using ::testing::ElementsAre;

// A small tree: top-level "tool" with group "db" (sub-commands "list"/"ls"
// and a hidden "secret") and a leaf "ping".
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto name = std::make_shared<StringFlag>();
    name->Name = "name";
    name->Value = "default-name";
    auto force = std::make_shared<BoolFlag>();
    // The comma-separated name gives one flag two names, "force" and "f". The help and completion
    // expectations show both.
    force->Name = "force, f";
    auto hiddenSwitch = std::make_shared<BoolFlag>();
    hiddenSwitch->Name = "quiet";
    hiddenSwitch->Hidden = true;
    auto hiddenText = std::make_shared<StringFlag>();
    hiddenText->Name = "host";
    hiddenText->Hidden = true;

    Command list;
    list.Name = "list";
    list.Aliases = {"ls"};
    list.Description = "List things.";
    // The hidden switch and the hidden text flag let the completion cases show which hidden flags
    // are offered.
    list.Flags = {name, force, hiddenSwitch, hiddenText};
    list.Action = [this](Context& c) { return Record(c); };
    Command secret;
    secret.Name = "secret";
    secret.Hidden = true;
    secret.Action = [this](Context& c) { return Record(c); };
    Command db;
    db.Name = "db";
    db.Description = "Database commands.";
    // db has no action of its own; it only groups list and the hidden secret.
    db.Subcommands = {list, secret};
    Command ping;
    ping.Name = "ping";
    ping.Description = "Ping.";
    ping.Action = [](Context&) { return sdk::Error::New("ping failed"); };

    app_.Name = "tool";
    app_.Description = "A tool.";
    app_.Commands = {db, ping};
    app_.EnableBashCompletion = true;
    app_.Metadata["answer"] = 42;
    app_.Writer = &out_;
    app_.ErrWriter = &err_;
    // The hook records "level name|word", so tests can check which level saw an unknown word.
    app_.CommandNotFound = [this](Context& c, const std::string& word) {
      notFound_.push_back(c.Name() + "|" + word);
    };
    // ProcessArgs is a process-wide static that completion reads. Clearing it in SetUp and
    // TearDown keeps lines from leaking between tests.
    ProcessArgs().clear();
  }
  void TearDown() override { ProcessArgs().clear(); }

  sdk::Error Record(Context& c) {
    ran_ = c.Command().Name;
    path_ = c.CommandPath();
    levelName_ = c.Name();
    name_ = c.String("name");
    force_ = c.Bool("f");
    args_ = c.Args();
    // A missing or wrongly typed entry yields null, recorded as -1, so a test can tell absence
    // apart from the stored 42.
    const int* answer = c.Metadata<int>("answer");
    answer_ = answer ? *answer : -1;
    return {};
  }

  // Runs a completion request the way the entry does: the process's argument
  // list holds the line with the marker.
  std::string Complete(std::vector<std::string> line) {
    line.insert(line.begin(), "prog");
    line.push_back(kCompletionMarker);
    ProcessArgs() = line;
    // Output is cleared first, so the returned text holds only this request's candidates.
    out_.str("");
    sdk::Error error = app_.Run(line);
    EXPECT_FALSE(error) << error.Message();
    return out_.str();
  }

  App app_;
  std::ostringstream out_, err_;
  std::vector<std::string> notFound_;
  std::string ran_, levelName_, name_;
  std::vector<std::string> path_, args_;
  bool force_ = false;
  int answer_ = 0;
};

TEST_F(AppTest, DispatchesToTheLeafWithItsFlagsAndMetadata) {
  // The alias "ls" resolves to list. Flags after the positional "arg1" are still parsed, the later
  // "--name=n2" overrides "n1", and "-f" sets force through its short name.
  sdk::Error error = app_.Run({"prog", "db", "ls", "arg1", "--name", "n1", "-f", "--name=n2"});
  ASSERT_FALSE(error) << error.Message();
  EXPECT_EQ(ran_, "list");
  EXPECT_THAT(path_, ElementsAre("db", "list"));
  // The level name is the group level's name, "tool db", not the command's own name.
  EXPECT_EQ(levelName_, "tool db");
  EXPECT_EQ(name_, "n2");
  EXPECT_TRUE(force_);
  EXPECT_THAT(args_, ElementsAre("arg1"));
  EXPECT_EQ(answer_, 42);
}

TEST_F(AppTest, UnsetTextFlagReadsItsDefault) {
  ASSERT_FALSE(app_.Run({"prog", "db", "list"}));
  EXPECT_EQ(name_, "default-name");
  EXPECT_FALSE(force_);
}

TEST_F(AppTest, HiddenCommandsStillRun) {
  ASSERT_FALSE(app_.Run({"prog", "db", "secret"}));
  EXPECT_EQ(ran_, "secret");
}

TEST_F(AppTest, ActionErrorIsReturned) {
  sdk::Error error = app_.Run({"prog", "ping"});
  EXPECT_EQ(error.Message(), "ping failed");
}

TEST_F(AppTest, RefusedFlagStopsBeforeTheAction) {
  sdk::Error error = app_.Run({"prog", "db", "list", "--bogus"});
  ASSERT_TRUE(error);
  EXPECT_NE(error.As<FlagError>(), nullptr);
  // The error text spells the flag with one dash even though the line used two.
  EXPECT_EQ(error.Message(), "flag provided but not defined: -bogus");
  EXPECT_EQ(ran_, "");
}

TEST_F(AppTest, UsageErrorHookSeesTheRunningCommand) {
  std::string seen;
  app_.OnUsageError = [&seen](Context& c, const sdk::Error& e) {
    seen = c.Command().Name;
    return sdk::Error::New("usage: " + e.Message());
  };
  // "--name" is the last word, so it has no value and parsing is refused before the action runs.
  sdk::Error error = app_.Run({"prog", "db", "list", "--name"});
  EXPECT_EQ(error.Message(), "usage: flag needs an argument: -name");
  EXPECT_EQ(seen, "list");
  // At a group level the context names no command.
  error = app_.Run({"prog", "db", "--x"});
  EXPECT_EQ(error.Message(), "usage: flag provided but not defined: -x");
  EXPECT_EQ(seen, "");
}

TEST_F(AppTest, UnknownWordGoesToTheHookWithTheLevelName) {
  EXPECT_FALSE(app_.Run({"prog", "nope"}));
  // "--whatever" follows the unknown word and produces no usage error, so no flag error reaches
  // Run here.
  EXPECT_FALSE(app_.Run({"prog", "db", "nope", "--whatever"}));
  EXPECT_THAT(notFound_, ElementsAre("tool|nope", "tool db|nope"));
}

TEST_F(AppTest, UnknownWordWithoutHookIsAnExitError) {
  app_.CommandNotFound = nullptr;
  sdk::Error error = app_.Run({"prog", "nope"});
  ASSERT_NE(error.As<ExitError>(), nullptr);
  EXPECT_EQ(error.As<ExitError>()->code(), 3);
  EXPECT_EQ(error.Message(), "No help topic for 'nope'");
}

TEST_F(AppTest, ProgramNameIsIgnoredAndEmptyLineShowsAppHelp) {
  // The single word is taken as the program name and ignored, leaving an empty line that shows the
  // application help.
  ASSERT_FALSE(app_.Run({"anything"}));
  EXPECT_THAT(out_.str(), ::testing::StartsWith("NAME:\n   tool - A tool.\n"));
  out_.str("");
  // A list with no words at all is accepted and also shows the application help.
  ASSERT_FALSE(app_.Run({}));
  EXPECT_THAT(out_.str(), ::testing::StartsWith("NAME:\n   tool - A tool.\n"));
}

TEST_F(AppTest, GroupWithoutSubcommandShowsGroupHelp) {
  ASSERT_FALSE(app_.Run({"prog", "db"}));
  // Group help lists only the visible subcommands, with the alias after the name; the hidden
  // secret is absent.
  EXPECT_EQ(out_.str(),
            "NAME:\n   tool db - Database commands.\n\nUSAGE:\n   tool db command [command options] "
            "[arguments...]\n"
            "\nCOMMANDS:\n   list, ls  List things.\n");
  EXPECT_EQ(ran_, "");
}

TEST_F(AppTest, AppActionRunsOnlyForAnEmptyLine) {
  int runs = 0;
  app_.Action = [&runs](Context&) {
    ++runs;
    return sdk::Error();
  };
  ASSERT_FALSE(app_.Run({"prog"}));
  ASSERT_FALSE(app_.Run({"prog", "nope"}));
  // "--help" shows help instead of the application action, so the action runs only for the first,
  // empty line.
  ASSERT_FALSE(app_.Run({"prog", "--help"}));
  EXPECT_EQ(runs, 1);
  EXPECT_THAT(notFound_, ElementsAre("tool|nope"));
  EXPECT_THAT(out_.str(), ::testing::StartsWith("NAME:\n   tool - A tool.\n"));
}

TEST_F(AppTest, CommandWithoutActionShowsItsHelp) {
  Command about;
  about.Name = "about";
  about.Description = "About the tool.";
  app_.Commands.push_back(about);
  ASSERT_FALSE(app_.Run({"prog", "about", "now"}));
  // The extra word "now" does not change the outcome. The usage line is empty because the command
  // sets no Usage.
  EXPECT_EQ(out_.str(), "NAME:\n   about - About the tool.\n\nUSAGE:\n   \n");
}

// "--help" and "-h" after any level or command show that level's help, as
// the application would without them; a declared flag of that name wins.
TEST_F(AppTest, HelpFlagsShowTheHelpOfTheirLevel) {
  ASSERT_FALSE(app_.Run({"prog", "db"}));
  const std::string groupHelp = out_.str();
  ASSERT_FALSE(app_.Run({"prog"}));
  // out_ is not cleared between the two runs, so the application help is whatever follows the
  // group help in the buffer.
  const std::string appHelp = out_.str().substr(groupHelp.size());
  struct Case {
    std::vector<std::string> line;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{"--help"}, appHelp},
      {{"-h"}, appHelp},
      {{"db", "--help"}, groupHelp},
      {{"db", "-h"}, groupHelp},
      {{"db", "-help=true"}, groupHelp},
      {{"db", "list", "--help"}, "NAME:\n   list - List things.\n\nUSAGE:\n   \n\nOPTIONS:\n"
                                 "   --name value  \n   --force, -f   \n"},
      {{"db", "ls", "arg", "-f", "-h", "--bogus"}, "NAME:\n   list - List things.\n\nUSAGE:\n   \n\nOPTIONS:\n"
                                                   "   --name value  \n   --force, -f   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    out_.str("");
    std::vector<std::string> words = c.line;
    words.insert(words.begin(), "prog");
    sdk::Error error = app_.Run(words);
    EXPECT_FALSE(error) << error.Message();
    EXPECT_EQ(out_.str(), c.want);
  }
  EXPECT_EQ(ran_, "");
  EXPECT_THAT(notFound_, ::testing::IsEmpty());

  // "=false" is no request; a value that is no switch value is refused.
  ASSERT_FALSE(app_.Run({"prog", "db", "list", "--help=false"}));
  EXPECT_EQ(ran_, "list");
  EXPECT_EQ(app_.Run({"prog", "db", "list", "--help=maybe"}).Message(),
            "invalid boolean value \"maybe\" for -help: parse error");
  // The value of a text flag is taken whatever it looks like.
  ASSERT_FALSE(app_.Run({"prog", "db", "list", "--name", "-h"}));
  EXPECT_EQ(name_, "-h");

  auto helpSwitch = std::make_shared<BoolFlag>();
  helpSwitch->Name = "help, h";
  app_.Commands[0].Subcommands[0].Flags.push_back(helpSwitch);
  ran_ = "";
  // Once list declares its own "help, h" switch, "-h" only sets that switch and the action runs.
  ASSERT_FALSE(app_.Run({"prog", "db", "list", "-h"}));
  EXPECT_EQ(ran_, "list");
}

TEST_F(AppTest, CompletionCandidates) {
  struct Case {
    std::vector<std::string> line;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{}, "db\nping\n"},
      {{"db"}, "list\nls\n"},  // the hidden command is left out
      {{"d"}, "db\nping\n"},   // the shell filters by prefix
      {{"db", "list"}, ""},
      {{"db", "list", "-"}, "--name\n--force\n-f\n--host\n"},
      {{"db", "list", "--"}, "--name\n--force\n--host\n"},
      {{"db", "list", "--n"}, "--name\n"},
      {{"db", "list", "--name"}, ""},  // the whole name is no candidate
      {{"db", "list", "-f", "-"}, "--name\n--host\n"},
      {{"db", "list", "--name", "x", "-"}, "--force\n-f\n--host\n"},
      {{"db", "list", "--bogus", "--fo"}, "--force\n"},
      // A flag given with "=value" is on the line as much as with its value after it.
      {{"db", "list", "--name=x", "-"}, "--force\n-f\n--host\n"},
      {{"db", "list", "-name=x", "--"}, "--force\n--host\n"},
      {{"db", "list", "--force=false", "--host=h", "-"}, "--name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    EXPECT_EQ(Complete(c.line), c.want);
  }
  EXPECT_EQ(ran_, "");
}

TEST_F(AppTest, CompletionMarkerNeedsCompletionSwitchedOn) {
  app_.EnableBashCompletion = false;
  sdk::Error error = app_.Run({"prog", "db", "list", kCompletionMarker});
  // With completion off, the marker is parsed as an ordinary flag and refused.
  EXPECT_EQ(error.Message(), "flag provided but not defined: -generate-bash-completion");
}

TEST_F(AppTest, ExitHookReplacesProcessExit) {
  int code = -1;
  app_.ExitHook = [&code](int c) { code = c; };
  app_.Exit(7);
  EXPECT_EQ(code, 7);
}

TEST(AlignColumns, PadsEachRunToItsWidestCell) {
  // The first run, "a" and "long", is widest at 4, so both are padded to 6. The empty line ends
  // it. "bb" forms a run of its own with width 4. "no tab" is kept as it is.
  EXPECT_EQ(AlignColumns("a\tx\nlong\ty\n\nbb\tz\nno tab\n"), "a     x\nlong  y\n\nbb  z\nno tab\n");
  EXPECT_EQ(AlignColumns("a\tb\tc\nxx\tyyy\tz"), "a   b    c\nxx  yyy  z");
  // An empty first cell still receives the padding, two blanks.
  EXPECT_EQ(AlignColumns("\tx\n"), "  x\n");
  // Terminal columns, not bytes: a wide character takes two, a combining mark
  // none, a colour sequence none.
  EXPECT_EQ(AlignColumns("\xC3\xA9t\xC3\xA9\tx\nabcd\ty"), "\xC3\xA9t\xC3\xA9   x\nabcd  y");
  // The wide character makes the first cell 16 columns, so widths are 18. The first cell gets two
  // blanks and the 15-column "    --force, -f" gets three.
  EXPECT_EQ(AlignColumns("    --cluster \u5024\tA\n    --force, -f\tB\n"),
            "    --cluster \u5024  A\n    --force, -f   B\n");
  // The base letter and the combining mark take one column together, so the width is set by "abc"
  // (3 + 2 = 5).
  EXPECT_EQ(AlignColumns("e\u0301\tA\nabc\tB"), "e\u0301    A\nabc  B");
  // The colour sequences take no columns, so "ab" counts 2 and gets three blanks against "abc".
  EXPECT_EQ(AlignColumns("\x1b[33mab\x1b[0m\tA\nabc\tB"), "\x1b[33mab\x1b[0m   A\nabc  B");
  EXPECT_EQ(AlignColumns(""), "");
}

TEST(Help, LayoutErrorPrintsNothingAndReportsWhenAsked) {
  HelpLayout broken = [](const HelpData&, const HelpFuncs&) -> sdk::Result<std::string> {
    return sdk::Error::New("bad layout");
  };
  std::ostringstream out;
  ::testing::internal::CaptureStderr();
  unsetenv("CLI_TEMPLATE_ERROR_DEBUG");
  // With the variable unset the failing layout writes nothing at all. The single stderr line comes
  // from the second call, made with the variable set.
  RenderHelp(out, broken, HelpData{}, HelpFuncs{});
  setenv("CLI_TEMPLATE_ERROR_DEBUG", "1", 1);
  RenderHelp(out, broken, HelpData{}, HelpFuncs{});
  unsetenv("CLI_TEMPLATE_ERROR_DEBUG");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "CLI TEMPLATE ERROR: &errors.errorString{s:\"bad layout\"}\n");
  // Neither call writes anything to the output stream.
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace cli
