// The plug-in as the host runs it: SendMetadata, metadata, completion, help,
// usage errors and unknown words, compared byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/process.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every test in this file runs this one binary; the path is joined from the build's NV_BIN_DIR
// macro at compile time, so a build without that macro does not compile.
const std::filesystem::path kPlugin = NV_BIN_DIR "/norvane-service";

// Reads the whole file as raw bytes, so line endings stay as written and the golden comparisons
// stay byte for byte. A file that cannot be opened gives an empty string, which is why the
// SendMetadata test asserts its golden text is not empty before comparing.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own fixture and so its own TempDir, but runs within one test share it. The
// trace test relies on that when it writes trace.log there and reads it back.
class PluginTest : public ::testing::Test {
 protected:
  // The variables the host sets, over a fresh configuration directory.
  ProcessOptions Host(const std::string& commandNamespace) {
    // HOME and SKYRUN_CONFIG_HOME both point into the temporary directory, so the plug-in never
    // reads or writes the configuration of the user running the tests.
    ProcessOptions options;
    options.env.Set("HOME", home_.path().string())
        .Set("SKYRUN_CONFIG_HOME", (home_.path() / ".skyrun").string())
        .Set("SKYRUN_CLI", "skyrun");
    // An empty namespace leaves the variable unset rather than set to "". Cases with "" check that
    // the plug-in answers the same without the host's namespace, as in HelpTexts, where "logging
    // config" alone still gives kConfigHelp.
    if (!commandNamespace.empty()) options.env.Set("SKYRUN_PLUGIN_NAMESPACE", commandNamespace);
    return options;
  }
  ProcessResult Run(const std::string& commandNamespace, const std::vector<std::string>& args) {
    return RunProcess(kPlugin, args, Host(commandNamespace));
  }

  TempDir home_;
};

// Help runs expect these bytes plus one more "\n" (see HelpTexts), while an unknown word prints
// them without it (see UnknownWordShowsTheLevelsHelp).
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
    "Enter 'skyrun nv help [command]' for more information about a command.\n";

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

// The line of four spaces before PARAMETERS belongs to the expected output; trimming it would fail
// every comparison that uses this text.
const char kListHelp[] =
    "NAME:\n"
    "        list - List existing LogDNA logging configurations for a cluster.\n"
    "\n"
    "USAGE:\n"
    "        skyrun nv logging config list --cluster CLUSTER [--output OUTPUT]\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value  Specify the name or ID of the cluster that you want to use.\n"
    "    --output value   Specify json to print the result as one JSON document for scripts.\n"
    "\n";

const char kDeleteHelp[] =
    "NAME:\n"
    "        delete - Delete a Sysdig monitoring configuration from a cluster.\n"
    "\n"
    "USAGE:\n"
    "        skyrun nv monitoring config delete --cluster CLUSTER --instance INSTANCE [--force]\n"
    "    \n"
    "PARAMETERS:\n"
    "    --cluster value   Specify the name or ID of the cluster that you want to use.\n"
    "    --instance value  Specify the name or ID of the Sysdig service instance that you want to use.\n"
    "    --force, -f       Force the command to run with no user prompts.\n"
    "\n";

TEST_F(PluginTest, SendMetadataWritesTheMetadataAnswer) {
  const std::string golden = ReadFile(NV_SOURCE_DIR "/tests/e2e/foundation_metadata.json");
  ASSERT_FALSE(golden.empty());
  // Both runs must print the same golden bytes, so SendMetadata does not depend on whether the
  // host passed a namespace.
  for (const char* ns : {"nv", ""}) {
    SCOPED_TRACE(ns);
    ProcessResult r = Run(ns, {"SendMetadata"});
    EXPECT_EQ(r.out, golden);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(PluginTest, MetadataWritesOneReadableLine) {
  // The second argument list checks that words after "metadata" are ignored rather than refused.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"metadata"}, {"metadata", "ignored", "--x"}}) {
    ProcessResult r = Run("nv", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, StartsWith("{Name:norvane-service Aliases:[nv] Version:{Major:1 Minor:0 Build:61} "
                                  "MinCliVersion:{Major:0 Minor:18 Build:2} Namespaces:[{ParentName: Name:nv "
                                  "logging config enable Aliases:[] Description:Enable configuration for the "
                                  "public or private observability endpoint. Stage:} "));
    EXPECT_THAT(r.out,
                HasSubstr(" {Namespace:nv logging config Name:list Alias: Aliases:[ls] Description:List "
                          "existing LogDNA logging configurations for a cluster. Usage:skyrun nv logging "
                          "config list --cluster CLUSTER [--output OUTPUT] Flags:[{Name:cluster Description:Specify the name "
                          "or ID of the cluster that you want to use. HasValue:true Hidden:false} "));
    EXPECT_THAT(r.out,
                ::testing::EndsWith(
                    " {Namespace:nv Name:help Alias: Aliases:[h] Description:Show help Usage:skyrun nv help "
                    "Flags:[] Hidden:false Stage:}] SDKVersion:{Major:0 Minor:0 Build:0} "
                    "DelegateBashCompletion:true}\n"));
    // The whole metadata structure is printed on one line, so the only newline is the final one.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  }
}

TEST_F(PluginTest, CompletionCandidates) {
  struct Case {
    std::vector<std::string> words;
    std::string want;
  };
  // The cases pin down two filters. Flags already given are not offered again, so after "--cluster
  // c1" only --instance, --host and --force remain. The typed word is also a prefix, so "--" drops
  // the short alias "-f" that "-" still offers.
  const std::vector<Case> cases = {
      {{}, "logging\nmonitoring\n"},
      {{"logging"}, "config\nagent\n"},
      {{"monitoring", "config"}, "enable\ncreate\nshow\nlist\nls\ndelete\nreplace\n"},
      {{"logging", "config", "enable"}, "private-endpoint\npublic-endpoint\n"},
      {{"logging", "config", "list"}, ""},
      {{"logging", "config", "list", "--"}, "--cluster\n--host\n--output\n"},
      {{"monitoring", "config", "delete", "-"}, "--cluster\n--instance\n--host\n--force\n-f\n"},
      {{"monitoring", "config", "delete", "-f", "--c"}, "--cluster\n"},
      {{"monitoring", "config", "delete", "--cluster", "c1", "--"}, "--instance\n--host\n--force\n"},
      {{"logging", "config", "create", "--p"}, "--private-endpoint\n"},
      // Candidates are the answer, also when the words ask for JSON.
      {{"logging", "config", "list", "--output", "json", "--"}, "--cluster\n--host\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    // The candidates are asked for with "SendCompletion" followed by the words typed so far, which
    // is how each case's words are passed on.
    std::vector<std::string> args{"SendCompletion"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    ProcessResult r = Run("nv", args);
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(PluginTest, HelpTexts) {
  struct Case {
    std::string ns;
    std::vector<std::string> args;
    std::string want;
  };
  // "help", "h" and no arguments give the same top-level text. "help ls" resolves the alias to
  // list's help, and "h delete" works under the monitoring namespace.
  const std::vector<Case> cases = {
      {"nv", {}, std::string(kAppHelp) + "\n"},
      {"nv", {"help"}, std::string(kAppHelp) + "\n"},
      {"nv", {"h"}, std::string(kAppHelp) + "\n"},
      {"nv logging config", {}, kConfigHelp},
      {"nv logging config", {"help"}, kConfigHelp},
      {"nv", {"logging", "config"}, kConfigHelp},
      {"", {"logging", "config"}, kConfigHelp},
      {"nv logging config", {"help", "ls"}, kListHelp},
      {"nv monitoring config", {"h", "delete"}, kDeleteHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ns + " " + ::testing::PrintToString(c.args));
    ProcessResult r = Run(c.ns, c.args);
    EXPECT_EQ(r.out, c.want);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// A missing required flag exits with status 2, names the flag on stderr after "FAILED", and prints
// the subcommand's own help on stdout.
TEST_F(PluginTest, MissingRequiredFlagIsAUsageError) {
  ProcessResult r = Run("nv logging config", {"list"});
  EXPECT_EQ(r.err, "FAILED\nIncorrect usage. The '--cluster < cluster name or ID >' flag is required.\n\n");
  EXPECT_EQ(r.out, kListHelp);
  EXPECT_EQ(r.status, 2);

  r = Run("nv monitoring config", {"delete", "--cluster", "c1"});
  EXPECT_EQ(r.err, "FAILED\nIncorrect usage. The '--instance < instance name or ID >' flag is required.\n\n");
  EXPECT_EQ(r.out, kDeleteHelp);
  EXPECT_EQ(r.status, 2);
}

TEST_F(PluginTest, RefusedFlagsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The messages always name the flag with a single dash, even though it was typed with two.
  const std::vector<Case> cases = {
      {{"list", "--cluster", "c1", "--bogus"}, "Incorrect usage. flag provided but not defined: -bogus"},
      {{"--bogus", "list"}, "Incorrect usage. flag provided but not defined: -bogus"},
      {{"list", "--cluster"}, "Incorrect usage. flag needs an argument: -cluster"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ProcessResult r = Run("nv logging config", c.args);
    EXPECT_EQ(r.err, "FAILED\n" + c.message + "\n\n");
    EXPECT_EQ(r.status, 2);
  }
  // Before the command word the group's help explains the usage.
  EXPECT_EQ(Run("nv logging config", {"--bogus", "list"}).out, kConfigHelp);
  EXPECT_EQ(Run("nv logging config", {"list", "--bogus"}).out, kListHelp);
}

// A mistyped word fails as a usage error does (status 2), so a script with a
// typo does not report success.
TEST_F(PluginTest, UnknownWordShowsTheLevelsHelp) {
  // Unlike a usage error, stderr here has no "FAILED" line, and stdout gets the help of the level
  // at which the word was not found.
  ProcessResult r = Run("nv", {"bogus"});
  EXPECT_EQ(r.err, "Command not found: 'skyrun nv bogus'\n\n");
  EXPECT_EQ(r.out, kAppHelp);
  EXPECT_EQ(r.status, 2);

  r = Run("nv logging config", {"bogus", "--cluster", "x"});
  EXPECT_EQ(r.err, "Command not found: 'skyrun nv logging config bogus'\n\n");
  EXPECT_EQ(r.out, kConfigHelp);
  EXPECT_EQ(r.status, 2);
}

// The options object is reused from one step to the next, so each step depends on the variables
// the earlier steps left set. The first run fails as a usage error (status 2) but still writes the
// trace line to stderr before the message.
TEST_F(PluginTest, TraceSettingFromTheEnvironment) {
  ProcessOptions options = Host("nv logging config");
  options.env.Set("SKYRUN_TRACE", "true");
  ProcessResult r = RunProcess(kPlugin, {"ls"}, options);
  EXPECT_THAT(r.err, StartsWith("running nv plugin version 1.0.61 \n"));
  EXPECT_EQ(r.status, 2);

  // "false" under the current name wins over the older name.
  options.env.Set("SKYRUN_TRACE", "false").Set("ZEPHRA_TRACE", "true");
  // With "false" under SKYRUN_TRACE, the older ZEPHRA_TRACE set to "true" is ignored, so stderr
  // holds only the usage error.
  r = RunProcess(kPlugin, {"ls"}, options);
  EXPECT_EQ(r.err, "FAILED\nIncorrect usage. The '--cluster < cluster name or ID >' flag is required.\n\n");

  // An empty current name falls through to the older one.
  options.env.Set("SKYRUN_TRACE", "");
  r = RunProcess(kPlugin, {"ls"}, options);
  EXPECT_THAT(r.err, StartsWith("running nv plugin version 1.0.61 \n"));

  // A trace value that is neither true nor false is taken as a file path. The trace line goes into
  // that file and stderr stays empty.
  const std::filesystem::path file = home_.path() / "trace.log";
  // Unsetting the older name makes sure the trace in the file comes from SKYRUN_TRACE alone.
  options.env.Set("SKYRUN_TRACE", file.string()).Unset("ZEPHRA_TRACE");
  r = RunProcess(kPlugin, {"help"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(ReadFile(file), StartsWith("running nv plugin version 1.0.61 \n"));
}

}  // namespace
}  // namespace e2e
