/*
 * Tests how RunEntry handles failures raised outside a command's guard, and that it reuses one
 * plugin context. Each test installs an exit hook that fails the test, so every status must come
 * back as RunEntry's return value. Each test also sends standard error into a string stream.
 * cli::ProcessArgs() is process-wide, so each test saves it first and restores it at the end.
 */
#include "plugin/entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>

#include "cli/app.h"
#include "sdk/errors/error.h"
#include "tests/support/fake_context.h"

namespace plugin {
namespace {

// The host configuration fails to load when the metadata is gathered, before
// any command's guard is in place.
class BrokenConfigContext : public sdk::plugin::FakePluginContext {
 public:
  // The locale is read while the metadata is gathered, so this fatal error is raised before any
  // command's guard exists.
  std::string Locale() override {
    sdk::Fatal("configuration error: open /home/\x1b]0;owned\a\x1b[2J/config.json \x1b[31mdenied\x1b[0m");
  }
};

TEST(RunEntryTest, FatalErrorOutsideACommandRunIsEscapedOnStandardError) {
  const std::vector<std::string> saved = cli::ProcessArgs();
  // RunEntry answers "metadata" itself and passes the other two to the runtime; every path must
  // fail the same way and leave out empty.
  for (const char* word : {"metadata", "SendMetadata", "help"}) {
    SCOPED_TRACE(word);
    std::ostringstream out, err;
    NorvanePluginOptions options;
    options.err = &err;
    // Ending the process counts as a failure: the status must come back through RunEntry's return.
    options.exit = [](int code) { FAIL() << "the process ended with " << code; };
    options.initPluginContext = [](const std::string&) { return std::make_shared<BrokenConfigContext>(); };
    cli::ProcessArgs() = {"norvane-service", word};
    EXPECT_EQ(RunEntry(out, std::move(options)), 1);
    EXPECT_EQ(out.str(), "");
    // The control sequences inside the path are escaped, while the colour codes pass through.
    EXPECT_EQ(err.str(),
              "configuration error: open /home/\\x1b]0;owned\\a\\x1b[2J/config.json \x1b[31mdenied\x1b[0m\n");
  }
  cli::ProcessArgs() = saved;
}

// Anything else raised outside a command's guard fails the process as well,
// its text escaped on standard error.
TEST(RunEntryTest, ExceptionOutsideACommandRunFailsTheProcess) {
  const std::vector<std::string> saved = cli::ProcessArgs();
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string err;
  } cases[] = {
      {"a standard exception", [] { throw std::runtime_error("lost \x1b[2Jcontext"); }, "lost \\x1b[2Jcontext\n"},
      {"not an exception type", [] { throw 7; }, "unknown exception\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out, err;
    NorvanePluginOptions options;
    options.err = &err;
    options.exit = [](int code) { FAIL() << "the process ended with " << code; };
    // The throw happens before the return, so the null context is never used.
    options.initPluginContext = [&c](const std::string&) -> std::shared_ptr<sdk::plugin::PluginContext> {
      c.raise();
      return nullptr;
    };
    cli::ProcessArgs() = {"norvane-service", "SendMetadata"};
    EXPECT_EQ(RunEntry(out, std::move(options)), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), c.err);
  }
  cli::ProcessArgs() = saved;
}

// The metadata and the command run share one context: the host file is read
// once a process.
TEST(RunEntryTest, OneContextServesTheMetadataAndTheRun) {
  const std::vector<std::string> saved = cli::ProcessArgs();
  std::ostringstream out, err;
  // Counts contexts built; one context serves both the metadata and the run, so the count must end
  // at 1.
  int built = 0;
  NorvanePluginOptions options;
  options.out = &out;
  options.err = &err;
  options.exit = [](int code) { FAIL() << "the process ended with " << code; };
  options.initPluginContext = [&built](const std::string&) {
    ++built;
    auto context = std::make_shared<sdk::plugin::FakePluginContext>();
    context->cliName = "the-host";
    return context;
  };
  cli::ProcessArgs() = {"norvane-service", "help"};
  EXPECT_EQ(RunEntry(out, std::move(options)), 0);
  EXPECT_EQ(built, 1);
  // The help shows the host name taken from that single context.
  EXPECT_NE(out.str().find("the-host nv"), std::string::npos) << out.str();
  cli::ProcessArgs() = saved;
}

}  // namespace
}  // namespace plugin
