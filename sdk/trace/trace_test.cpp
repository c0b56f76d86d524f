/*
 * Tests the trace printers: how loggerImpl formats entries and applies prefix and flags, that it
 * closes once, and that it writes before a fatal error. It also covers NewLogger's choice by
 * setting, NewFileLogger's append, permissions and fallback, and the process-wide slot. The
 * helpers make a temporary directory, point descriptor 2 at a file for one scope, and count the
 * writes reaching a stream buffer. With them each test checks the exact bytes written and how many
 * writes carried them.
 */
#include "sdk/trace/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sdk/trace/logger_impl.h"

namespace sdk::trace {
namespace {

namespace fs = std::filesystem;

// A temporary directory removed with the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nv-trace-XXXXXX").string();
    // mkdtemp replaces the trailing six X characters in place, so pattern must be a writable
    // buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points standard error at a file for one scope.
class CapturedStderr {
 public:
  explicit CapturedStderr(const fs::path& file) : path_(file) {
    // The original descriptor 2 is duplicated first so the destructor can put it back.
    saved_ = ::dup(STDERR_FILENO);
    // O_TRUNC empties the file, so each capture starts from nothing even when a loop reuses one
    // path.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStderr() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  std::string text() const { return ReadFile(path_); }

 private:
  fs::path path_;
  int saved_;
};

// An unbuffered destination that counts the writes reaching it.
class CountingBuf : public std::streambuf {
 public:
  int writes = 0;
  std::string text;
  const std::string& str() const { return text; }

 protected:
  // With no put area set, every write through the ostream lands in one of these two overrides, so
  // writes counts calls, not characters.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    ++writes;
    text.push_back(traits_type::to_char_type(c));
    return c;
  }
};

TEST(LoggerImpl, EntriesEndInExactlyOneLineFeedAndTakeOneWriteEach) {
  CountingBuf buf;
  std::ostream out(&buf);
  loggerImpl logger(out, nullptr);
  logger.Printf("cluster %s", "c1");
  logger.Printf("already ends\n");
  logger.Printf("");
  logger.Print("a", 1, 2, "b");
  logger.Println("a", 1, 2, "b");
  // The line feed is added only when missing, even for an empty entry; Print puts a blank only
  // between the two numbers.
  EXPECT_EQ(buf.str(), "cluster c1\nalready ends\n\na1 2b\na 1 2 b\n");
  // Five entries, five writes: each entry reaches the buffer in one call.
  EXPECT_EQ(buf.writes, 5);
}

TEST(LoggerImpl, PrefixAndFlagsAreOffUnlessSet) {
  std::ostringstream out;
  loggerImpl logger(out, nullptr);
  EXPECT_EQ(logger.Flags(), 0);
  EXPECT_EQ(logger.Prefix(), "");
  logger.SetPrefix("nv: ");
  logger.Printf("one");
  logger.SetFlags(Lmsgprefix | Ldate | LUTC);
  logger.Printf("two");
  std::string text = out.str();
  EXPECT_EQ(text.substr(0, 8), "nv: one\n");
  // "YYYY/MM/DD nv: two\n"
  ASSERT_EQ(text.size(), 8u + 11 + 8);
  // The second entry starts at 8, so index 12 is the slash after its four-digit year.
  EXPECT_EQ(text[12], '/');
  EXPECT_EQ(text.substr(19), "nv: two\n");
}

TEST(LoggerImpl, CloseRunsOnceAndLaterEntriesAreDropped) {
  std::ostringstream out;
  int closed = 0;
  loggerImpl logger(out, [&] {
    ++closed;
    return Error();
  });
  logger.Printf("before");
  EXPECT_FALSE(logger.Close());
  logger.Printf("after");
  // The second Close neither runs the callback again nor reports an error.
  EXPECT_FALSE(logger.Close());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(out.str(), "before\n");
}

TEST(LoggerImpl, PanicfWritesThenRaises) {
  std::ostringstream out;
  loggerImpl logger(out, nullptr);
  // The text is written before FatalError is thrown, so the trace keeps the reason.
  EXPECT_THROW(logger.Panicf("bad %d", 7), FatalError);
  EXPECT_EQ(out.str(), "bad 7\n");
}

TEST(NewLogger, SilentSettings) {
  for (const char* setting : {"", "false", "FALSE", "False"}) {
    EXPECT_NE(dynamic_cast<NullLogger*>(NewLogger(setting).get()), nullptr) << setting;
  }
}

TEST(NewLogger, TrueInAnyCaseTracesToStandardError) {
  TempDir dir;
  for (const char* setting : {"true", "TRUE", "True"}) {
    CapturedStderr captured(dir.path() / "stderr");
    auto logger = NewLogger(setting);
    logger->Printf("GET %s", "/x");
    EXPECT_EQ(captured.text(), "GET /x\n") << setting;
    // The standard-error printer is also a closer, whether or not descriptor 2 is a terminal.
    EXPECT_NE(dynamic_cast<PrinterCloser*>(logger.get()), nullptr);
  }
}

// Standard error that is not a console is put out of use by Close, without
// freeing descriptor 2 for the next file opened.
TEST(NewLogger, ClosingARedirectedStandardErrorKeepsTheDescriptorTaken) {
  TempDir dir;
  CapturedStderr captured(dir.path() / "stderr");
  auto logger = std::dynamic_pointer_cast<PrinterCloser>(NewLogger("true"));
  ASSERT_NE(logger, nullptr);
  logger->Printf("one");
  EXPECT_FALSE(logger->Close());
  // Had Close freed descriptor 2, this open would take the lowest free number, 2.
  int fd = ::open((dir.path() / "other").c_str(), O_WRONLY | O_CREAT, 0600);
  EXPECT_NE(fd, STDERR_FILENO);
  ::close(fd);
  // The write still succeeds, going to /dev/null, and never reaches the captured file.
  EXPECT_EQ(::write(STDERR_FILENO, "x", 1), 1);
  EXPECT_EQ(captured.text(), "one\n");
}

TEST(NewFileLogger, AppendsToAnOwnerOnlyFileAndKeepsThePathsCase) {
  TempDir dir;
  // Mixed case checks that the path is used as spelt and not lowered.
  fs::path path = dir.path() / "Trace.LOG";
  {
    auto logger = NewLogger(path.string());
    logger->Printf("first run");
    EXPECT_FALSE(std::dynamic_pointer_cast<Closer>(logger)->Close());
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto logger = NewFileLogger(path.string());
  logger->Printf("second run");
  EXPECT_FALSE(logger->Close());
  EXPECT_EQ(ReadFile(path), "first run\nsecond run\n");
}

TEST(NewFileLogger, UnopenableFileFallsBackToStandardError) {
  TempDir dir;
  CapturedStderr captured(dir.path() / "stderr");
  // The parent directory does not exist, so open fails even with O_CREAT.
  std::string path = (dir.path() / "missing" / "trace.log").string();
  auto logger = NewFileLogger(path);
  logger->Printf("still traced");
  EXPECT_EQ(captured.text(), "An error occurred when creating log file '" + path + "':\nopen " + path +
                                 ": No such file or directory\n\nstill traced\n");
  EXPECT_FALSE(fs::exists(path));
}

// A failed run ends the process without closing the logger: what was traced
// is already in the file.
TEST(NewFileLogger, EntriesSurviveAnAbruptExit) {
  TempDir dir;
  fs::path path = dir.path() / "trace.log";
  // A child process is used because _Exit ends it without running destructors.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto logger = NewFileLogger(path.string());
    logger->Printf("REQUEST: %s", "GET /x");
    logger->Println("RESPONSE:", 500);
    // The logger never closes the file here, so the entries must already have reached the
    // descriptor.
    std::_Exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(ReadFile(path), "REQUEST: GET /x\nRESPONSE: 500\n");
}

TEST(ProcessLogger, SilentUntilInstalledAndClosedOnRequest) {
  // Expects no earlier test in this process to have left a logger installed.
  EXPECT_NE(dynamic_cast<NullLogger*>(CurrentLogger().get()), nullptr);
  EXPECT_FALSE(CloseLogger());

  TempDir dir;
  fs::path path = dir.path() / "trace.log";
  SetLogger(NewLogger(path.string()));
  Logger().Printf("traced");
  EXPECT_FALSE(CloseLogger());
  // After CloseLogger the file logger stays installed but drops entries, so this line never
  // reaches the file.
  Logger().Printf("after close");
  SetLogger(nullptr);
  EXPECT_NE(dynamic_cast<NullLogger*>(CurrentLogger().get()), nullptr);
  EXPECT_EQ(ReadFile(path), "traced\n");
}

}  // namespace
}  // namespace sdk::trace
