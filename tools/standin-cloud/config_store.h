// The configuration service's data: per cluster, the logging and the
// monitoring configurations, optionally persisted in a state file.
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tools::standin {

// What the service answers on failure; the server adds the incident ID.
struct ServiceError {
  int status = 500;
  std::string code;
  std::string description;
  std::string type;
  std::string recoveryCLI;
};

struct ServiceReply {
  int status = 200;
  nlohmann::ordered_json body;        // the success record
  std::optional<ServiceError> error;  // set instead of body on failure

  static ServiceReply Ok(int status, nlohmann::ordered_json body) { return {status, std::move(body), {}}; }
  static ServiceReply Fail(ServiceError error) { return {error.status, {}, std::move(error)}; }
};

// Who asks, as far as the new configuration's CRN needs it.
struct Caller {
  std::string region;
  std::string accountId;
};

class ConfigStore {
 public:
  // An empty path keeps everything in memory.
  explicit ConfigStore(std::string statePath = "");

  // Reads the state file when one exists. Returns an error text, empty on success.
  std::string Load();
  // Makes sure the "demo" cluster holds one logging and one monitoring configuration.
  std::string Seed();

  // The service type is "logging" or "monitoring"; the server checks that.
  ServiceReply List(const std::string& type, const std::string& cluster);
  ServiceReply Show(const std::string& type, const std::string& cluster, const std::string& instance);
  ServiceReply Create(const std::string& type, const nlohmann::json& body, const Caller& caller);
  ServiceReply Remove(const std::string& type, const nlohmann::json& body);
  ServiceReply Modify(const std::string& type, const nlohmann::json& body, const Caller& caller);
  ServiceReply Discover(const std::string& type, const nlohmann::json& body, const Caller& caller);

  struct Config {
    std::string namespaceName;
    std::string instanceName;
    std::string instanceId;
    std::string crn;
    std::string agentKey;
    std::string daemonsetName;
    std::string agentNamespace;
    bool privateEndpoint = false;
    bool discoveredAgent = false;
    std::string keyFingerprint;  // a digest of the ingestion or access key, never the key
  };
  struct Cluster {
    std::vector<Config> logging;
    std::vector<Config> monitoring;
    std::vector<Config>& Of(const std::string& type) { return type == "monitoring" ? monitoring : logging; }
  };
  using Clusters = std::map<std::string, Cluster>;

 private:
  // Runs change on a copy; the copy replaces the data only when the reply is a
  // success and the state file (if any) was written.
  template <class Change>
  ServiceReply Mutate(Change change);
  // Mutate for one configuration that exists: the body names its cluster and
  // instance. change(body, kind, configs, config) makes the change.
  template <class Change>
  ServiceReply ChangeConfig(const std::string& type, const nlohmann::json& json, Change change);
  std::string Save(const Clusters& clusters) const;

  std::string statePath_;
  mutable std::mutex mutex_;
  Clusters clusters_;
};

}  // namespace tools::standin
