/*
 * Keeps the host's config.json as a fixed record: EmptyHostConfig gives every key with its
 * default, and Load lays over it only those file values whose key is known and whose JSON kind
 * matches the default. Update is the one write path. It makes the directory, takes the exclusive
 * lock on the file's ".lock" sibling, reloads under that lock, lets the caller change the record
 * and writes it back. Key order always follows EmptyHostConfig, because Merge walks the target
 * record rather than the file.
 */
#include "tools/skyrun/host_config.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/common/atomic_file.h"

namespace tools::skyrun {
namespace {

// A missing name and an empty value both give "", so callers treat a variable set to nothing as
// unset.
std::string Get(const Environment& env, const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// Decides whether a file value may replace a default. A null or array default (PluginRepos) takes
// null or an array. A number default takes only an integer, so 30 passes and 30.5 does not. Every
// other kind must match exactly, so true where "" is expected is refused.
bool SameKind(const nlohmann::ordered_json& expected, const nlohmann::json& value) {
  if (expected.is_null() || expected.is_array()) return value.is_null() || value.is_array();
  if (expected.is_number()) return value.is_number_integer();
  return expected.type() == value.type();
}

// Copies the values of the known keys, recursing into the nested records.
void Merge(nlohmann::ordered_json& target, const nlohmann::json& source) {
  // Walks the target rather than the source, so unknown file keys such as "Extra" are dropped and
  // the target's key order stays. A refused value keeps its default; for example, "Name": 5 inside
  // Account leaves Name as "".
  for (auto& [key, expected] : target.items()) {
    auto it = source.find(key);
    if (it == source.end() || !SameKind(expected, *it)) continue;
    if (expected.is_object()) {
      Merge(expected, *it);
    } else {
      expected = *it;
    }
  }
}

// Every write of the host file holds an exclusive flock on "config.json.lock"
// beside it, the lock a plug-in takes around its token write: without it a
// refresh in flight could put its tokens back over a logout.
class ConfigLock {
 public:
  explicit ConfigLock(const std::string& path) {
    // If the open fails, fd_ stays -1 and the write goes ahead without a lock.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) return;  // a directory we may not write: go on unguarded, as before
    // Blocks until any other holder closes its descriptor, retrying only on EINTR; any other
    // failure also goes on without the lock. Closing fd_ in the destructor releases it.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~ConfigLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

std::string ConfigDir(const Environment& env) {
  // The variables are tried in order, and the first non-empty one wins; with none set, the result
  // is the relative ".skyrun".
  if (std::string dir = Get(env, "SKYRUN_CONFIG_HOME"); !dir.empty()) return dir;
  for (const char* name : {"SKYRUN_HOME", "ZEPHRA_HOME", "HOME"}) {
    if (std::string home = Get(env, name); !home.empty()) return home + "/.skyrun";
  }
  return ".skyrun";
}

nlohmann::ordered_json EmptyHostConfig() {
  using oj = nlohmann::ordered_json;
  return oj{
      {"APIEndpoint", ""},
      {"ConsoleEndpoint", ""},
      {"CloudType", ""},
      {"CloudName", ""},
      {"Region", ""},
      {"RegionID", ""},
      {"IAMEndpoint", ""},
      {"IAMToken", ""},
      {"IAMRefreshToken", ""},
      {"Account", oj{{"GUID", ""}, {"Name", ""}, {"Owner", ""}}},
      {"ResourceGroup", oj{{"GUID", ""}, {"Name", ""}, {"State", ""}, {"Default", false}, {"QuotaID", ""}}},
      {"LoginAt", "0001-01-01T00:00:00Z"},
      {"CFEETargeted", false},
      {"CFEEEnvID", ""},
      {"PluginRepos", nullptr},
      {"SSLDisabled", false},
      {"Locale", ""},
      {"Trace", ""},
      {"ColorEnabled", ""},
      {"HTTPTimeout", 0},
      {"CLIInfoEndpoint", ""},
      {"CheckCLIVersionDisabled", false},
      {"UsageStatsDisabled", false},
      {"SDKVersion", ""},
      {"UpdateCheckInterval", 0},
      {"UpdateRetryCheckInterval", 0},
      {"UpdateNotificationInterval", 0},
  };
}

std::string HostConfig::Load() {
  record_ = EmptyHostConfig();
  struct stat st {};
  // Only a missing file counts as empty; any other stat failure falls through and is reported by
  // the open.
  if (stat(path().c_str(), &st) != 0 && errno == ENOENT) return "";
  std::ifstream in(path(), std::ios::binary);
  if (!in) return "cannot read " + path() + ": " + std::strerror(errno);
  std::stringstream text;
  text << in.rdbuf();
  // Parsing without exceptions turns broken JSON or trailing text into a discarded value, which
  // fails the object check just as an array or a string does.
  nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, false);
  if (!file.is_object()) return path() + " does not hold a JSON object";
  Merge(record_, file);
  return "";
}

std::string HostConfig::Update(const std::function<void(nlohmann::ordered_json& record)>& change) {
  std::error_code ec;
  // The parents are made first with their default mode, and the last level with mkdir so that it
  // gets 0700. EEXIST covers a directory that another process made in the meantime.
  if (!std::filesystem::is_directory(dir_, ec)) {
    std::filesystem::create_directories(std::filesystem::path(dir_).parent_path(), ec);
    if (mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot create " + dir_ + ": " + std::strerror(errno);
    }
  }
  // The lock is taken before Load, so a token write that finishes while this call waits is read
  // and kept, not undone.
  const ConfigLock lock(path());
  // An unreadable or non-object file stops the update before anything is written.
  if (std::string error = Load(); !error.empty()) return error;
  change(record_);
  // dump(2) ends without a line break after the closing brace.
  return common::WriteFileAtomically(path(), record_.dump(2), 0600);
}

}  // namespace tools::skyrun
