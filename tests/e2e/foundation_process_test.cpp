/*
 * Runs real programs through RunProcess and checks what comes back: the given stdin text reaches
 * the child, stdout, stderr and exit status return separately, only the given environment is
 * passed on, mebibyte pipes do not stall, a time limit ends the child by SIGKILL, and a TempDir
 * deletes its whole tree when it leaves scope.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/process.h"

namespace e2e {
namespace {

TEST(RunProcess, CapturesOutputsStatusAndInput) {
  ProcessOptions options;
  options.stdinText = "from stdin\n";
  ProcessResult r = RunProcess("/bin/sh", {"-c", "cat; echo out; echo err >&2; exit 3"}, options);
  EXPECT_EQ(r.out, "from stdin\nout\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timedOut);
}

TEST(RunProcess, GivesOnlyTheEnvironmentItIsTold) {
  // Set in this test's own environment to show it does not reach the child; unset right after the
  // run so later tests never see it.
  setenv("NV_E2E_OUTER", "leak", 1);
  ProcessOptions options;
  options.env.Set("ONLY_THIS", "yes");
  ProcessResult r =
      RunProcess("/bin/sh", {"-c", "echo \"$ONLY_THIS-${NV_E2E_OUTER:-unset}-$LC_ALL\""}, options);
  unsetenv("NV_E2E_OUTER");
  // Only ONLY_THIS was set, yet LC_ALL must arrive as en_US.UTF-8.
  EXPECT_EQ(r.out, "yes-unset-en_US.UTF-8\n");
}

TEST(RunProcess, LargeInputAndOutputDoNotBlock) {
  ProcessOptions options;
  // 1 << 20 is 1,048,576 bytes, far more than a Linux pipe holds by default, so input must be
  // written while output is drained.
  options.stdinText = std::string(1 << 20, 'x');
  ProcessResult r = RunProcess("/bin/cat", {}, options);
  EXPECT_EQ(r.out.size(), options.stdinText.size());
  EXPECT_EQ(r.status, 0);
}

TEST(RunProcess, ChildIgnoringItsInputIsFine) {
  ProcessOptions options;
  options.stdinText = std::string(1 << 20, 'x');
  // The child exits without reading, so the input pipe closes with most of the mebibyte unwritten.
  ProcessResult r = RunProcess("/bin/true", {}, options);
  EXPECT_EQ(r.status, 0);
}

TEST(RunProcess, TimeLimitKillsTheChild) {
  ProcessOptions options;
  options.timeout = std::chrono::milliseconds(200);
  ProcessResult r = RunProcess("/bin/sleep", {"10"}, options);
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  // A run ended by a signal reports status -1.
  EXPECT_EQ(r.status, -1);
}

TEST(RunProcess, MissingExecutableExits127) {
  ProcessResult r = RunProcess("/nonexistent/program", {});
  EXPECT_EQ(r.status, 127);
}

TEST(TempDir, RemovedWithItsContents) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    std::filesystem::create_directories(kept / "a" / "b");
    // A nested file shows the removal is recursive.
    std::ofstream(kept / "a" / "b" / "f") << "x";
    EXPECT_TRUE(std::filesystem::is_directory(kept));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace e2e
