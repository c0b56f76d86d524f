// The plug-in shares the host file with the host: a refresh in flight never
// undoes what the host wrote meanwhile, and a file the plug-in cannot read is
// named before anything else and left as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/e2e/process.h"
#include "tools/standin-cloud/standin_cloud.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

const fs::path kSkyrun = NV_BIN_DIR "/skyrun";
const fs::path kPlugin = NV_BIN_DIR "/norvane-service";
const fs::path kStrace = "/usr/bin/strace";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A token write is under way between making its temporary file and renaming it.
bool TokenWriteUnderWay(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().filename().string().starts_with(".config.json.tmp-")) return true;
  }
  return false;
}

class StandinCloudThread {
 public:
  explicit StandinCloudThread(tools::standin::StandinOptions options) : cloud_(options) {
    bound_ = cloud_.Bind();
    if (bound_.empty()) server_ = std::thread([this] { cloud_.Run(); });
  }
  ~StandinCloudThread() {
    if (server_.joinable()) {
      cloud_.Stop();
      server_.join();
    }
  }
  const std::string& BindError() const { return bound_; }
  std::string URL() const { return cloud_.BaseURL(); }

 private:
  tools::standin::StandinCloud cloud_;
  std::string bound_;
  std::thread server_;
};

struct Home {
  TempDir dir;
  fs::path config = dir.path() / ".skyrun";
  ProcessOptions host;

  explicit Home(const std::string& url) {
    host.env.Set("HOME", dir.path().string())
        .Set("SKYRUN_CONFIG_HOME", config.string())
        .Set("SKYRUN_PLUGIN_PATH", kPlugin.string())
        .Set("TARN_API_DROM_ENDPOINT", url)
        .Set("TARN_PLUGIN_REPO_ENDPOINT", url);
    host.timeout = std::chrono::seconds(120);
  }
};

// The host logs out, or in as someone else, while a refresh has read the
// file and is syncing its new pair (slowed by strace): whatever the host
// wrote is what stays.
TEST(HostSharingTest, ARefreshInFlightNeverUndoesTheHost) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace slows the refresh's sync; scripts/deps installs it";
  tools::standin::StandinOptions options;
  options.tokenLifetime = 1;
  StandinCloudThread cloud(options);
  ASSERT_EQ(cloud.BindError(), "");

  struct Case {
    const char* name;
    std::function<void(const Home&)> hostWrites;
    std::function<void(const nlohmann::json&)> check;
  };
  const Case cases[] = {
      {"logout",
       [](const Home& home) {
         ProcessResult logout = RunProcess(kSkyrun, {"logout"}, home.host);
         EXPECT_EQ(logout.status, 0) << logout.err;
       },
       [](const nlohmann::json& file) {
         EXPECT_EQ(file["IAMToken"], "");
         EXPECT_EQ(file["IAMRefreshToken"], "");
         EXPECT_EQ(file["Account"]["GUID"], "");
       }},
      {"login as another user",
       [&](const Home& home) {
         ProcessResult login =
             RunProcess(kSkyrun, {"login", "--endpoint", cloud.URL(), "-u", "other@example.com"}, home.host);
         EXPECT_EQ(login.status, 0) << login.err;
       },
       [](const nlohmann::json& file) { EXPECT_EQ(file["Account"]["Owner"], "other@example.com"); }},
      // A host that takes no lock replaces the file whole.
      {"a host without the lock",
       [](const Home& home) {
         nlohmann::json file = nlohmann::json::parse(ReadFile(home.config / "config.json"));
         file["Region"] = "tm-central";
         file["IAMToken"] = "";
         file["IAMRefreshToken"] = "";
         std::ofstream(home.config / "replacement", std::ios::binary) << file.dump(2);
         fs::rename(home.config / "replacement", home.config / "config.json");
       },
       [](const nlohmann::json& file) {
         EXPECT_EQ(file["Region"], "tm-central");
         EXPECT_EQ(file["IAMRefreshToken"], "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Home home(cloud.URL());
    ProcessResult login = RunProcess(kSkyrun, {"login", "--endpoint", cloud.URL()}, home.host);
    ASSERT_EQ(login.status, 0) << login.err;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the token has run out

    ProcessOptions traced = home.host;
    traced.env.Set("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");  // the leak check cannot run under ptrace
    std::thread plugin([&] {
      RunProcess(kStrace,
                 {"-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:delay_enter=1000000",
                  kSkyrun.string(), "nv", "logging", "config", "list", "--cluster", "demo"},
                 traced);
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!TokenWriteUnderWay(home.config) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool caught = TokenWriteUnderWay(home.config);
    if (caught) c.hostWrites(home);
    const std::string hostWrote = ReadFile(home.config / "config.json");
    plugin.join();
    ASSERT_TRUE(caught) << "the refresh never wrote";
    EXPECT_EQ(ReadFile(home.config / "config.json"), hostWrote) << "the host's write was undone";
    c.check(nlohmann::json::parse(hostWrote));
  }
}

// The plug-in's process among the children of parent, or 0.
pid_t PluginChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e.path() / "status");
    std::string line;
    pid_t ppid = 0;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) ppid = static_cast<pid_t>(std::stol(line.substr(5)));
    }
    if (ppid != parent) continue;
    if (fs::read_symlink(e.path() / "exe", ec) == fs::canonical(kPlugin, ec)) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

// SIGTERM or SIGINT while a refreshed pair is being synced (slowed by
// strace): the commit finishes first, so the host file holds the new pair
// and no temporary file is left; then the process still ends by the signal.
TEST(HostSharingTest, ASignalWhileARefreshedPairIsWrittenWaitsForTheCommit) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace slows the refresh's sync; scripts/deps installs it";
  tools::standin::StandinOptions options;
  options.tokenLifetime = 1;
  StandinCloudThread cloud(options);
  ASSERT_EQ(cloud.BindError(), "");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Home home(cloud.URL());
    ProcessResult login = RunProcess(kSkyrun, {"login", "--endpoint", cloud.URL()}, home.host);
    ASSERT_EQ(login.status, 0) << login.err;
    const std::string before = nlohmann::json::parse(ReadFile(home.config / "config.json"))["IAMRefreshToken"];
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the token has run out

    Environment env = home.host.env;
    env.Set("SKYRUN_PLUGIN_NAMESPACE", "nv logging config")
        .Set("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");  // the leak check cannot run under ptrace
    const fs::path straced = home.dir.path() / "strace.out";
    std::vector<std::string> argv = {kStrace.string(), "-f", "-q", "-o", straced.string(), "-e", "trace=fsync",
                                     "-e", "inject=fsync:delay_enter=700000", kPlugin.string(), "list",
                                     "--cluster", "demo"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> entries = env.Entries();
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t strace = ::fork();
    ASSERT_GE(strace, 0);
    if (strace == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!TokenWriteUnderWay(home.config) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool caught = TokenWriteUnderWay(home.config);
    // Well inside the slowed sync of the temporary file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const pid_t plugin = PluginChildOf(strace);
    if (caught && plugin != 0) ::kill(plugin, signal);
    int status = 0;
    ::waitpid(strace, &status, 0);
    ASSERT_TRUE(caught) << "the refresh never wrote";
    ASSERT_NE(plugin, 0);
    EXPECT_THAT(ReadFile(straced), ::testing::HasSubstr(std::string("+++ killed by SIG") + sigabbrev_np(signal)));
    const std::string after = nlohmann::json::parse(ReadFile(home.config / "config.json"))["IAMRefreshToken"];
    EXPECT_NE(after, before) << "the new pair was lost";
    EXPECT_FALSE(TokenWriteUnderWay(home.config)) << "a temporary file was left";
  }
}

// A host file that is not one JSON object is the host's to mend: the plug-in
// names it, with what is wrong and where, in the user's language, before
// anything else, and goes on without it.
TEST(HostSharingTest, AnUnreadableHostFileIsNamedFirstAndLeftAsItIs) {
  StandinCloudThread cloud({});
  ASSERT_EQ(cloud.BindError(), "");
  Home home(cloud.URL());
  fs::create_directories(home.config);
  const std::string content = "{\"Region\": \"tm-east\"}\n{\"Region\": \"tm-central\"}\n";
  std::ofstream(home.config / "config.json", std::ios::binary) << content;

  ProcessOptions run = home.host;
  run.env.Set("LC_ALL", "de_DE.UTF-8");
  ProcessResult list = RunProcess(kSkyrun, {"nv", "logging", "config", "list", "--cluster", "demo"}, run);
  EXPECT_THAT(list.err, StartsWith((home.config / "config.json").string() +
                                   " kann nicht gelesen werden: weiterer Text nach dem JSON-Objekt in Zeile 2, "
                                   "Spalte 1. Es wird ohne ihre Einstellungen fortgefahren; die Datei bleibt "
                                   "unverändert.\n"));
  // Several contexts may read the file in one process; it is told once.
  std::size_t told = 0;
  for (std::size_t at = 0; (at = list.err.find("kann nicht gelesen werden", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 1u) << list.err;
  EXPECT_EQ(list.status, 1) << "the request went out without a token";
  EXPECT_EQ(ReadFile(home.config / "config.json"), content);
  for (const auto& e : fs::directory_iterator(home.config)) {
    EXPECT_THAT(e.path().filename().string(), ::testing::Not(::testing::HasSubstr("corrupt")));
  }
}

}  // namespace
}  // namespace e2e
