// The host configuration file that skyrun owns and the plug-in reads:
// config.json in the configuration directory.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tools::skyrun {

using Environment = std::map<std::string, std::string>;

// SKYRUN_CONFIG_HOME when set; otherwise ".skyrun" in the first of
// SKYRUN_HOME, ZEPHRA_HOME and HOME that is set.
std::string ConfigDir(const Environment& env);

// The whole record with every key the host writes, in the file's key order.
nlohmann::ordered_json EmptyHostConfig();

class HostConfig {
 public:
  explicit HostConfig(std::string dir) : dir_(std::move(dir)) {}

  std::string path() const { return dir_ + "/config.json"; }
  // Reads the file; a missing file gives the empty record. Values of a known
  // key with the wrong JSON type are ignored; unknown keys are dropped.
  // Returns an error text, empty on success.
  std::string Load();
  // Reads the file afresh, applies the change and writes the record, all
  // under the lock a plug-in takes around its token write, so a refresh
  // that lands meanwhile is never undone. Creates the directory (0700) when
  // missing; writes the file atomically (0600, two-space indentation).
  // Returns an error text, empty on success; record() is what was written.
  std::string Update(const std::function<void(nlohmann::ordered_json& record)>& change);

  nlohmann::ordered_json& record() { return record_; }
  const nlohmann::ordered_json& record() const { return record_; }

 private:
  std::string dir_;
  nlohmann::ordered_json record_ = EmptyHostConfig();
};

}  // namespace tools::skyrun
