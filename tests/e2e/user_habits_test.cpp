// Habits every command-line user brings, tried on the built plug-in and the
// stand-in host: help flags, typos, colours on and off a console, settings
// written with "skyrun config", and text that could reorder a line.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/test_server.h"
#include "sdk/terminal/width.h"
#include "tests/e2e/plugin_host.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::string_literals;

const std::filesystem::path kSkyrun = NV_BIN_DIR "/skyrun";
const std::string kCyan = "\x1b[36;1m";
const std::string kRedFailed = "\x1b[31;1mFAILED\x1b[0m";

// Which standard stream of the child is a console (a pseudo-terminal); the
// other one is a pipe.
enum class Console { kOutput, kError };

// Runs the executable with standard input from /dev/null and one of its
// output streams on a pseudo-terminal in raw mode, so the bytes arrive as
// written.
ProcessResult RunOnConsole(const std::filesystem::path& executable, const std::vector<std::string>& args,
                           const Environment& env, Console console) {
  ProcessResult result;
  int master = -1, slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return result;
  }
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  std::vector<std::string> argStrings{executable.string()};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = env.Entries();
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(console == Console::kOutput ? slave : pipeFds[1], STDOUT_FILENO);
    ::dup2(console == Console::kError ? slave : pipeFds[1], STDERR_FILENO);
    ::close(master);
    ::close(slave);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);
  ::close(pipeFds[1]);
  std::string fromConsole, fromPipe;
  int fds[2] = {master, pipeFds[0]};
  std::string* into[2] = {&fromConsole, &fromPipe};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  while (fds[0] >= 0 || fds[1] >= 0) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    if (::poll(polled, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k] < 0 || !(polled[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[k], buffer, sizeof buffer);
      if (got > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // A console reports EIO once its last writer has gone.
        ::close(fds[k]);
        fds[k] = -1;
      }
    }
  }
  for (int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.out = console == Console::kOutput ? fromConsole : fromPipe;
  result.err = console == Console::kError ? fromConsole : fromPipe;
  return result;
}

class UserHabitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Handle([this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/vexa/list/norvane-service") {
        response.set_content(R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])", "application/json");
        return;
      }
      std::lock_guard lock(mutex_);
      response.set_content(reply_, "application/json");
    });
    host_.WriteHostConfig(server_.URL(), Jwt({{"sub", "u"}, {"exp", NowSeconds() + 3600}}), "refresh");
  }

  // The host file with one more member.
  void SetHostValue(const std::string& key, const std::string& value) {
    nlohmann::ordered_json config = nlohmann::ordered_json::parse(ReadFile(host_.ConfigFile()));
    config[key] = value;
    std::ofstream(host_.ConfigFile(), std::ios::binary) << config.dump(2);
  }

  // The environment the host gives the plug-in for a namespace, or gives
  // skyrun itself when ns is empty.
  Environment Env(const std::string& ns, const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    Environment env = Environment::Minimal();
    env.Set("HOME", host_.Home().string())
        .Set("SKYRUN_CONFIG_HOME", host_.ConfigDir().string())
        .Set("TERM", "xterm")
        .Set("TARN_API_DROM_ENDPOINT", server_.URL())
        .Set("TARN_PLUGIN_REPO_ENDPOINT", server_.URL())
        .Set("SKYRUN_PLUGIN_PATH", kPluginExecutable.string());
    if (!ns.empty()) env.Set("SKYRUN_CLI", "skyrun").Set("SKYRUN_PLUGIN_NAMESPACE", ns);
    for (const auto& [name, value] : extra) env.Set(name, value);
    return env;
  }

  ProcessResult Plugin(const std::string& ns, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    ProcessOptions options;
    options.env = Env(ns, extra);
    return RunProcess(kPluginExecutable, args, options);
  }
  ProcessResult Skyrun(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.env = Env("");
    return RunProcess(kSkyrun, args, options);
  }

  void Reply(std::string body) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(body);
  }

  PluginHost host_;
  sdk::rest::testing::TestServer server_;
  std::mutex mutex_;
  std::string reply_ = "[]";
};

TEST_F(UserHabitsTest, HelpFlagsPrintTheHelpOfTheirLevel) {
  struct Case {
    std::vector<std::string> words;      // after "skyrun"
    std::vector<std::string> helpWords;  // the same help through the help command
  };
  const std::vector<Case> cases = {
      {{"nv", "logging", "config", "list", "--help"}, {"nv", "logging", "config", "help", "list"}},
      {{"nv", "monitoring", "config", "create", "-h", "--bogus"}, {"nv", "monitoring", "config", "help", "create"}},
      {{"nv", "logging", "config", "enable", "-h"}, {"nv", "logging", "config", "enable", "help"}},
      {{"nv", "logging", "--help"}, {"nv", "logging", "help"}},
      {{"nv", "-h"}, {"nv", "help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    ProcessResult want = Skyrun(c.helpWords);
    ASSERT_EQ(want.status, 0) << want.err;
    ProcessResult got = Skyrun(c.words);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, want.out);
    EXPECT_THAT(got.out, StartsWith("NAME:\n"));
    EXPECT_THAT(got.err, IsEmpty());
  }
}

// A typo in a script must not pass for success.
TEST_F(UserHabitsTest, UnknownCommandWordEndsWithStatusTwo) {
  ProcessResult help = Skyrun({"nv", "logging", "help"});
  ProcessResult typo = Skyrun({"nv", "logging", "confg", "list"});
  EXPECT_EQ(typo.status, 2);
  EXPECT_EQ(typo.err, "Command not found: 'skyrun nv logging confg'\n\n");
  EXPECT_EQ(typo.out, help.out);
}

// Colours follow whether standard output is a console, whatever standard
// error is; a setting of "true" or "false" (environment first, then the host
// file) decides alone; without one, NO_COLOR and TERM=dumb turn them off.
TEST_F(UserHabitsTest, ColoursFollowStandardOutputAndTheSettings) {
  struct Case {
    const char* name;
    Console console;
    std::vector<std::pair<std::string, std::string>> env;
    const char* hostSetting;  // the host file's ColorEnabled
    bool colours;
  };
  const std::vector<Case> cases = {
      {"output on a console, errors on a pipe", Console::kOutput, {}, "", true},
      {"errors on a console, output on a pipe", Console::kError, {}, "", false},
      {"NO_COLOR", Console::kOutput, {{"NO_COLOR", "1"}}, "", false},
      {"NO_COLOR empty", Console::kOutput, {{"NO_COLOR", ""}}, "", true},
      {"NO_COLOR and SKYRUN_COLOR", Console::kOutput, {{"NO_COLOR", "1"}, {"SKYRUN_COLOR", "true"}}, "", true},
      {"NO_COLOR and ZEPHRA_COLOR", Console::kOutput, {{"NO_COLOR", "1"}, {"ZEPHRA_COLOR", "true"}}, "", true},
      {"NO_COLOR and the host file", Console::kOutput, {{"NO_COLOR", "1"}}, "true", true},
      {"dumb terminal", Console::kOutput, {{"TERM", "dumb"}}, "", false},
      {"dumb terminal and SKYRUN_COLOR", Console::kOutput, {{"TERM", "dumb"}, {"SKYRUN_COLOR", "true"}}, "", true},
      {"dumb terminal and the host file", Console::kOutput, {{"TERM", "dumb"}}, "true", true},
      {"host file on, no console", Console::kError, {}, "true", true},
      {"host file off", Console::kOutput, {}, "false", false},
      {"the environment outranks the host file", Console::kOutput, {{"SKYRUN_COLOR", "true"}}, "false", true},
      {"SKYRUN_COLOR off", Console::kOutput, {{"SKYRUN_COLOR", "false"}}, "true", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHostValue("ColorEnabled", c.hostSetting);
    // The question names the cluster in colour; the refusal is a FAILED block.
    ProcessResult r = RunOnConsole(kPluginExecutable, {"delete", "--cluster", "c1", "--instance", "i1"},
                                   Env("nv logging config", c.env), c.console);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1) << r.err;
    if (c.colours) {
      EXPECT_THAT(r.out, HasSubstr(kCyan + "c1\x1b[0m"));
      EXPECT_THAT(r.err, StartsWith(kRedFailed + "\n"));
    } else {
      EXPECT_THAT(r.out, HasSubstr("cluster: c1?"));
      EXPECT_THAT(r.out + r.err, Not(HasSubstr("\x1b[")));
      EXPECT_THAT(r.err, StartsWith("FAILED\n"));
    }
  }
}

// The settings "skyrun config" writes are the ones the plug-in then follows.
TEST_F(UserHabitsTest, SettingsWrittenBySkyrunConfigReachThePlugin) {
  ProcessResult set = Skyrun({"config", "--color", "true", "--trace", (host_.Home() / "trace.log").string()});
  ASSERT_EQ(set.status, 0) << set.err;
  ProcessResult run = Skyrun({"nv", "logging", "config", "list", "--cluster", "c1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\x1b[32;1mOK\x1b[0m"));  // coloured although piped
  EXPECT_THAT(ReadFile(host_.Home() / "trace.log"), HasSubstr("running nv plugin version 1.0.61"));

  ASSERT_EQ(Skyrun({"config", "--color", "false", "--trace", "false", "--locale", "ja_JP"}).status, 0);
  run = Skyrun({"nv", "logging", "config", "create", "--help"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("--cluster \u5024"));  // Japanese help

  // In Japanese, Korean and Chinese help the flag descriptions start in one
  // column although the value word is one wide character.
  for (const char* locale : {"ja_JP", "ko_KR", "zh_Hans", "zh_Hant"}) {
    SCOPED_TRACE(locale);
    ASSERT_EQ(Skyrun({"config", "--locale", locale}).status, 0);
    run = Skyrun({"nv", "logging", "config", "create", "--help"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::size_t> columns;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("    --", 0) != 0) continue;
      std::size_t gap = line.find("  ", 4);
      ASSERT_NE(gap, std::string::npos) << line;
      std::size_t text = line.find_first_not_of(' ', gap);
      columns.push_back(sdk::terminal::DisplayWidth(line.substr(0, text)));
    }
    ASSERT_EQ(columns.size(), 4u) << run.out;
    for (std::size_t column : columns) EXPECT_EQ(column, columns.front()) << run.out;
  }
}

// Bidirectional controls from a reply or from the command line are shown
// escaped, like the other control characters: raw, U+202E would turn the rest
// of a table row around.
TEST_F(UserHabitsTest, BidirectionalControlsAreShownEscaped) {
  Reply(R"([{"instanceName":"a\u202Eevil","instanceId":"\u2066id\u2069","crn":"c"}])");
  ProcessResult list = Plugin("nv logging config", {"list", "--cluster", "c"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_THAT(list.out, HasSubstr("a\\u202eevil "));
  EXPECT_THAT(list.out, HasSubstr(" \\u2066id\\u2069 "));

  ProcessResult question = Plugin("nv logging config", {"delete", "--cluster", "c\u202Dx", "--instance", "i"});
  EXPECT_EQ(question.status, 1);
  EXPECT_THAT(question.out, HasSubstr("cluster: c\\u202dx?"));
  for (const std::string* stream : {&list.out, &list.err, &question.out, &question.err}) {
    for (const char* control : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068",
                                "\u2069"}) {
      EXPECT_THAT(*stream, Not(HasSubstr(control)));
    }
  }
}

// Times are written in the user's zone with its offset, "Z" for UTC: the
// update check's stored times (which decide when the repository is asked
// again) and the trace's. A time read back is the moment it was written.
TEST(TimeZones, TimesCarryTheOffsetOfTheUsersZone) {
  sdk::rest::testing::TestServer server;
  server.Handle([](const httplib::Request& request, httplib::Response& response) {
    if (request.path == "/vexa/list/norvane-service") {
      response.set_content(R"([{"version":"1.0.61","updated":"2026-01-01T00:00:00Z"}])", "application/json");
    } else {
      response.set_content("[]", "application/json");
    }
  });
  struct Case {
    const char* zone;  // POSIX form, which needs no time zone database
    const char* suffix;
    int offset;  // seconds east of UTC
  } cases[] = {{"UTC0", "Z", 0}, {"JST-9", "+09:00", 9 * 3600}, {"EST5", "-05:00", -5 * 3600},
               {"IST-5:30", "+05:30", 5 * 3600 + 1800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    PluginHost host;
    host.WriteHostConfig(server.URL(), Jwt({{"sub", "u"}, {"exp", NowSeconds() + 3600}}), "refresh");
    auto listings = [&server] {
      std::size_t n = 0;
      for (const auto& r : server.Requests()) n += r.target == "/vexa/list/norvane-service" ? 1 : 0;
      return n;
    };
    const std::size_t asked = listings();
    for (int run = 0; run < 2; ++run) {
      ProcessResult result = host.Run(server.URL(), "nv logging config", {"list", "--cluster", "c"}, "",
                                      {{"TZ", c.zone}, {"SKYRUN_TRACE", "true"}});
      ASSERT_EQ(result.status, 0) << result.err;
      const std::size_t at = result.err.find("REQUEST:");
      ASSERT_NE(at, std::string::npos);
      const std::string stamp = result.err.substr(result.err.find('[', at) + 1, 25);
      EXPECT_EQ(stamp.substr(19, std::string(c.suffix).size()), c.suffix) << stamp;
    }
    // The second run found the first's check fresh.
    EXPECT_EQ(listings() - asked, 1u) << "the repository was asked again";
    const nlohmann::json store =
        nlohmann::json::parse(ReadFile(host.ConfigDir() / "plugins" / "norvane-service" / "config.json"));
    int checked = 0;
    for (const auto& [key, value] : store.items()) {
      if (!key.ends_with("-checked")) continue;
      ++checked;
      const std::string text = value.get<std::string>();
      EXPECT_TRUE(text.ends_with(c.suffix)) << key << ": " << text;
      std::tm tm{};
      ASSERT_NE(strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm), nullptr) << text;
      const std::int64_t written = static_cast<std::int64_t>(timegm(&tm)) - c.offset;
      EXPECT_LT(std::llabs(written - NowSeconds()), 120) << text;
    }
    EXPECT_EQ(checked, 1);
  }
}

// A fatal text is printed whole, a NUL byte in it escaped.
TEST_F(UserHabitsTest, FatalTextWithANulByteIsPrintedWhole) {
  std::ofstream(host_.ConfigFile(), std::ios::binary) << R"({"Locale": "fr\u0000FR"})";
  ProcessResult r = Plugin("nv logging config", {"list", "--cluster", "c"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Asset plugin/i18n/resources/fr\\x00FR.all.json not found\n");
  EXPECT_FALSE(HasSanitizerReport(r.err));
}

}  // namespace
}  // namespace e2e
