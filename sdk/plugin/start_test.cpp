/*
 * Tests StartWithArgs dispatch with a plug-in that counts its calls and a Runtime whose three
 * callbacks record what is written, the name passed when creating the context, and the locale set.
 * Only a lone "SendMetadata" argument writes metadata; every other argument list, even a near
 * match, runs the plug-in with a context and its locale.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/fake_context.h"
#include "sdk/plugin/plugin.h"

namespace sdk::plugin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts calls and keeps what Run received. SDKVersion 9.9.9 lets a test see the runtime replace
// it.
class RecordingPlugin : public Plugin {
 public:
  PluginMetadata GetMetadata() override {
    ++metadataCalls;
    PluginMetadata m;
    m.Name = "rec";
    m.SDKVersion = {9, 9, 9};
    return m;
  }
  void Run(std::shared_ptr<PluginContext> context, std::vector<std::string> args) override {
    runContext = std::move(context);
    runArgs = std::move(args);
    ++runCalls;
  }

  int metadataCalls = 0;
  int runCalls = 0;
  std::shared_ptr<PluginContext> runContext;
  std::vector<std::string> runArgs;
};

class StartWithArgsTest : public ::testing::Test {
 protected:
  // A context created here reports locale fr_FR, which a run must pass on to setLocale.
  Runtime runtime{[this](std::string_view text) {
                    written += text;
                    ++writes;
                  },
                  [this](const std::string& name) {
                    contextName = name;
                    auto context = std::make_shared<FakePluginContext>();
                    context->locale = "fr_FR";
                    return context;
                  },
                  [this](const std::string& locale) { locale_ = locale; }};
  std::string written, contextName, locale_;
  int writes = 0;
  RecordingPlugin plugin;
};

// A single write containing the runtime's version, with no context created and no run.
TEST_F(StartWithArgsTest, MetadataRequestWritesJSONWithRuntimeVersion) {
  StartWithArgs(plugin, {"SendMetadata"}, runtime);
  EXPECT_EQ(plugin.metadataCalls, 1);
  EXPECT_EQ(plugin.runCalls, 0);
  EXPECT_EQ(writes, 1);
  EXPECT_THAT(written, ::testing::HasSubstr(R"("SDKVersion":{"Major":0,"Minor":4,"Build":0})"));
  EXPECT_EQ(written.back(), '}');
  EXPECT_EQ(contextName, "");
}

// A different case, an extra argument or no arguments all count as a run. The metadata count of 1
// shows that the base GetMetadataForRun reaches GetMetadata here.
TEST_F(StartWithArgsTest, EverythingElseIsACommandRun) {
  const std::vector<std::vector<std::string>> lines = {
      {"SendMetadata", "x"}, {"sendmetadata"}, {}, {"logging", "config", "list"}};
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    RecordingPlugin p;
    StartWithArgs(p, line, runtime);
    EXPECT_EQ(p.metadataCalls, 1);
    EXPECT_EQ(p.runCalls, 1);
    EXPECT_EQ(p.runArgs, line);
    ASSERT_NE(p.runContext, nullptr);
    EXPECT_EQ(contextName, "rec");
    EXPECT_EQ(locale_, "fr_FR");
  }
  EXPECT_THAT(written, IsEmpty());
}

// A plug-in with a cheaper record for runs gets asked for that one on a run
// and for the whole one on a metadata request, never both.
TEST_F(StartWithArgsTest, RunsAskForTheRunMetadata) {
  // Overrides only the run form, so the two counters show which form each path asked for.
  class TwoFormPlugin : public RecordingPlugin {
   public:
    PluginMetadata GetMetadataForRun() override {
      ++runMetadataCalls;
      PluginMetadata m;
      m.Name = "rec-run";
      return m;
    }
    int runMetadataCalls = 0;
  };
  struct Case {
    std::vector<std::string> line;
    int metadataCalls, runMetadataCalls;
    std::string contextName;
  };
  for (const Case& c :
       std::vector<Case>{{{"SendMetadata"}, 1, 0, ""}, {{"logging", "config", "list"}, 0, 1, "rec-run"}}) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    TwoFormPlugin p;
    contextName.clear();
    StartWithArgs(p, c.line, runtime);
    EXPECT_EQ(p.metadataCalls, c.metadataCalls);
    EXPECT_EQ(p.runMetadataCalls, c.runMetadataCalls);
    EXPECT_EQ(contextName, c.contextName);
  }
}

}  // namespace
}  // namespace sdk::plugin
