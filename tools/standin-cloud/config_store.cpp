/*
 * Keeps the configuration service's logging and monitoring configurations per cluster and answers
 * its requests. Body handlers check the JSON body with ParseBody, then make their change through
 * Mutate, which works on a copy under the mutex, writes the copy to the state file and only then
 * swaps it in. Reads take the same mutex and render each entry with ObsConfigJson, which leaves
 * out the key fingerprint; StateJson adds it for the file, and ConfigFromState reads it back in
 * Load. Instance IDs, CRNs and agent keys are all derived from the type, the instance name, the
 * caller and the key, so equal inputs always give equal records.
 */
#include "tools/standin-cloud/config_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/common/atomic_file.h"
#include "tools/standin-cloud/crypto.h"

namespace tools::standin {
namespace {

using ordered_json = nlohmann::ordered_json;
using Config = ConfigStore::Config;

// The constructor and Load both make sure this cluster exists, so List and Show find it even in an
// empty store.
constexpr const char* kDemoCluster = "demo";
constexpr const char* kAgentNamespace = "nv-observe";

// Texts that differ between the two service types.
struct Kind {
  std::string word;       // "logging" / "monitoring"
  std::string product;    // "LogDNA" / "Sysdig"
  std::string crnName;    // service name inside a CRN
  std::string daemonset;  // the agent's daemonset
  std::string keyName;    // what the key is called
  std::string agent;      // short product name
};
// Any type other than "monitoring" gets the logging texts, matching what Cluster::Of does with the
// same string.
Kind KindOf(const std::string& type) {
  if (type == "monitoring")
    return {"monitoring", "Sysdig", "sysdig-monitor", "sysdig-agent", "access key", "sysdig"};
  return {"logging", "LogDNA", "logdna", "logdna-agent", "ingestion key", "logdna"};
}

// Wraps the text in single quotes as it is, without escaping quotes inside it.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// List and Show pass true because they read the cluster and instance from query parameters; the
// body handlers pass false.
ServiceError MissingField(const std::string& name, bool query) {
  return {400, "MissingField",
          query ? "The query parameter " + Quoted(name) + " is required."
                : "The request body is missing the required field " + Quoted(name) + ".",
          "BadRequest", ""};
}

ServiceError ClusterNotFound(const std::string& cluster) {
  return {404, "ClusterNotFound",
          "The cluster " + Quoted(cluster) + " could not be found. Check the cluster name or ID.", "NotFound",
          ""};
}

ServiceError ConfigNotFound(const Kind& kind, const std::string& cluster, const std::string& instance) {
  return {404, "ConfigNotFound",
          "No " + kind.word + " configuration for the instance " + Quoted(instance) +
              " exists on the cluster " + Quoted(cluster) + ".",
          "NotFound",
          "To list the " + kind.word + " configurations of the cluster, run 'skyrun nv " + kind.word +
              " config list --cluster " + cluster + "'."};
}

ServiceError ConfigExists(const Kind& kind, const std::string& cluster, const std::string& instance) {
  return {409, "ConfigExists",
          "A " + kind.word + " configuration for the instance " + Quoted(instance) +
              " already exists on the cluster " + Quoted(cluster) + ".",
          "Conflict",
          "To change it, run 'skyrun nv " + kind.word + " config replace --cluster " + cluster +
              " --instance " + instance + "'."};
}

// Used by Modify when the request would leave the configuration exactly as it is, so the caller
// gets 409 instead of a silent success.
ServiceError NoChange(const std::string& description) {
  return {409, "NoChange", description, "Conflict", ""};
}

// The fields of a request body, checked for their JSON types.
struct Body {
  std::string cluster;
  std::string instance;
  std::string ingestionKey;
  std::string newInstance;
  // An absent or null privateEndpoint leaves this false, so a body without it asks for the public
  // endpoint.
  bool privateEndpoint = false;
  bool hasPrivateEndpoint = false;
};

// Missing or null fields keep Body's defaults (empty strings, false); a field of the wrong type
// stops parsing at the first one found, in the order cluster, instance, ingestionKey, newInstance,
// privateEndpoint. Returns nullopt when the body is usable.
std::optional<ServiceError> ParseBody(const nlohmann::json& json, Body* body) {
  if (!json.is_object())
    return ServiceError{400, "InvalidBody", "The request body must be a JSON object.", "BadRequest", ""};
  // Pairing each key with a pointer into body lets one loop check and copy all four string fields.
  for (auto [key, target] : {std::pair<const char*, std::string*>{"cluster", &body->cluster},
                             {"instance", &body->instance},
                             {"ingestionKey", &body->ingestionKey},
                             {"newInstance", &body->newInstance}}) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) {
      return ServiceError{400, "InvalidBody", "The field " + Quoted(key) + " must be a string.", "BadRequest",
                          ""};
    }
    *target = it->get<std::string>();
  }
  auto it = json.find("privateEndpoint");
  if (it != json.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      return ServiceError{400, "InvalidBody", "The field 'privateEndpoint' must be a boolean.", "BadRequest",
                          ""};
    }
    body->privateEndpoint = it->get<bool>();
    body->hasPrivateEndpoint = true;
  }
  return std::nullopt;
}

// An instance is named by its name or its ID.
std::vector<Config>::iterator FindInstance(std::vector<Config>& configs, const std::string& instance) {
  // Matches either the name or the ID, and the first match wins, so a request may name an instance
  // by either.
  return std::find_if(configs.begin(), configs.end(), [&](const Config& c) {
    return c.instanceName == instance || c.instanceId == instance;
  });
}

// Instance IDs are derived from the name so that the same demo always shows the same IDs.
std::string InstanceIdFor(const std::string& type, const std::string& instance) {
  // The 64-character hex digest is cut into its first 32 characters, grouped 8-4-4-4-12 like a
  // UUID. The type is in the hashed text, so a logging and a monitoring instance with the same
  // name get different IDs.
  std::string h = Sha256Hex(type + ":" + instance);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
         h.substr(20, 12);
}

std::string CrnFor(const Kind& kind, const Caller& caller, const std::string& instanceId) {
  // An empty region becomes "global" and an empty account "standin", so every CRN has all its
  // segments.
  std::string region = caller.region.empty() ? "global" : caller.region;
  std::string account = caller.accountId.empty() ? "standin" : caller.accountId;
  return "crn:tamsor:" + kind.crnName + ":" + region + ":" + account + ":" + instanceId;
}

// The "key:" and "default-key:" prefixes keep a real key from ever hashing like the keyless case,
// and the keyless case differs per instance because it hashes the instance ID.
std::string KeyFingerprint(const std::string& key, const std::string& instanceId) {
  // Without a key the service looks up the instance's only key itself.
  return Sha256Hex(key.empty() ? "default-key:" + instanceId : "key:" + key);
}

Config NewConfig(const std::string& type, const std::string& instance, const std::string& key,
                 bool privateEndpoint, bool discovered, const Caller& caller) {
  Kind kind = KindOf(type);
  Config c;
  c.namespaceName = kAgentNamespace;
  c.instanceName = instance;
  c.instanceId = InstanceIdFor(type, instance);
  c.crn = CrnFor(kind, caller, c.instanceId);
  c.keyFingerprint = KeyFingerprint(key, c.instanceId);
  // The agent key is always the first 16 hex characters of the fingerprint; Modify keeps this
  // relation when it changes the key.
  c.agentKey = c.keyFingerprint.substr(0, 16);
  c.daemonsetName = kind.daemonset;
  // A discovered agent records its daemonset name as its namespace; a created one uses the shared
  // agent namespace.
  c.agentNamespace = discovered ? kind.daemonset : kAgentNamespace;
  c.privateEndpoint = privateEndpoint;
  c.discoveredAgent = discovered;
  return c;
}

// The record the service returns; it leaves out keyFingerprint, which only the state file keeps.
ordered_json ObsConfigJson(const Config& c) {
  return ordered_json{{"namespace", c.namespaceName},
                      {"instanceName", c.instanceName},
                      {"instanceId", c.instanceId},
                      {"crn", c.crn},
                      {"agentKey", c.agentKey},
                      {"daemonsetName", c.daemonsetName},
                      {"agentNamespace", c.agentNamespace},
                      {"privateEndpoint", c.privateEndpoint},
                      {"discoveredAgent", c.discoveredAgent}};
}

ordered_json StateJson(const ConfigStore::Config& c) {
  ordered_json j = ObsConfigJson(c);
  j["keyFingerprint"] = c.keyFingerprint;
  return j;
}

// Only instanceName is required: j.at throws a json exception when it is missing, which Load
// reports as an invalid state file; every other field falls back to an empty string or false.
Config ConfigFromState(const nlohmann::json& j) {
  Config c;
  c.namespaceName = j.value("namespace", "");
  c.instanceName = j.at("instanceName").get<std::string>();
  c.instanceId = j.value("instanceId", "");
  c.crn = j.value("crn", "");
  c.agentKey = j.value("agentKey", "");
  c.daemonsetName = j.value("daemonsetName", "");
  c.agentNamespace = j.value("agentNamespace", "");
  c.privateEndpoint = j.value("privateEndpoint", false);
  c.discoveredAgent = j.value("discoveredAgent", false);
  c.keyFingerprint = j.value("keyFingerprint", "");
  return c;
}

std::string EndpointWord(bool privateEndpoint) { return privateEndpoint ? "private" : "public"; }

}  // namespace

// With no state file, or before Load, the store starts with only the empty demo cluster.
ConfigStore::ConfigStore(std::string statePath) : statePath_(std::move(statePath)) {
  clusters_[kDemoCluster] = Cluster{};
}

// Returns "" without touching anything when there is no path or no file yet. The file is read and
// parsed without the lock into a separate map, so an unreadable or invalid file leaves the current
// data as it was.
std::string ConfigStore::Load() {
  if (statePath_.empty()) return "";
  // A state file in a directory that does not exist yet (a fresh demo folder) is fine.
  std::filesystem::path dir = std::filesystem::path(statePath_).parent_path();
  std::error_code ec;
  // Creating the parent directory here lets a later Save write the file into a fresh folder.
  if (!dir.empty() && !std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  }
  std::ifstream in(statePath_, std::ios::binary);
  if (!in) {
    struct stat st {};
    // A file that cannot be opened is fine only when it does not exist; any other reason, such as
    // missing permission, is an error.
    if (stat(statePath_.c_str(), &st) != 0 && errno == ENOENT) return "";
    return "cannot read the state file " + statePath_;
  }
  std::stringstream text;
  text << in.rdbuf();
  Clusters loaded;
  try {
    nlohmann::json state = nlohmann::json::parse(text.str());
    // state.at throws when "clusters" is missing, and a cluster entry may leave out either type's
    // array; both cases go to the catch below.
    for (const auto& [name, cluster] : state.at("clusters").items()) {
      Cluster& target = loaded[name];
      for (const char* type : {"logging", "monitoring"}) {
        if (!cluster.contains(type)) continue;
        for (const auto& config : cluster.at(type)) target.Of(type).push_back(ConfigFromState(config));
      }
    }
  } catch (const nlohmann::json::exception& e) {
    return "the state file " + statePath_ + " is not valid: " + e.what();
  }
  // Puts the demo cluster back when the file did not list it, keeping the constructor's rule.
  loaded.try_emplace(kDemoCluster);
  // The lock is held only for the swap, after all parsing has succeeded.
  std::lock_guard<std::mutex> lock(mutex_);
  clusters_ = std::move(loaded);
  return "";
}

// Writes the whole map every time, with both arrays present even when empty, through the atomic
// write helper with mode 0600; returns that helper's error text, empty on success. Mutate calls it
// with the lock held, so two writes never interleave.
std::string ConfigStore::Save(const Clusters& clusters) const {
  if (statePath_.empty()) return "";
  ordered_json state;
  state["version"] = 1;
  state["clusters"] = ordered_json::object();
  for (const auto& [name, cluster] : clusters) {
    ordered_json entry;
    entry["logging"] = ordered_json::array();
    entry["monitoring"] = ordered_json::array();
    for (const auto& c : cluster.logging) entry["logging"].push_back(StateJson(c));
    for (const auto& c : cluster.monitoring) entry["monitoring"].push_back(StateJson(c));
    state["clusters"][name] = std::move(entry);
  }
  return common::WriteFileAtomically(statePath_, state.dump(2) + "\n", 0600);
}

template <class Change>
ServiceReply ConfigStore::Mutate(Change change) {
  std::lock_guard<std::mutex> lock(mutex_);
  Clusters copy = clusters_;
  ServiceReply reply = change(copy);
  // An error reply from change skips the save, so a refused request never rewrites the file.
  if (reply.error) return reply;
  if (std::string failure = Save(copy); !failure.empty()) {
    return ServiceReply::Fail(
        {500, "StateNotSaved", "The configuration could not be stored: " + failure, "InternalError", ""});
  }
  clusters_ = std::move(copy);
  return reply;
}

std::string ConfigStore::Seed() {
  // Adds each demo instance only when it is absent, so calling Seed again or after Load with saved
  // demo data adds no duplicates, and the result is saved like any other change.
  ServiceReply reply = Mutate([](Clusters& clusters) {
    Cluster& demo = clusters[kDemoCluster];
    // An empty account makes CrnFor use "standin" for the account segment.
    Caller caller{"global", ""};
    if (FindInstance(demo.logging, "demo-logdna") == demo.logging.end()) {
      demo.logging.push_back(NewConfig("logging", "demo-logdna", "", false, false, caller));
    }
    if (FindInstance(demo.monitoring, "demo-sysdig") == demo.monitoring.end()) {
      demo.monitoring.push_back(NewConfig("monitoring", "demo-sysdig", "", false, false, caller));
    }
    return ServiceReply::Ok(200, {});
  });
  // Returns only the error's description, empty on success, like Load.
  return reply.error ? reply.error->description : "";
}

// An unknown cluster answers 404, while a known cluster without configurations of this type
// answers an empty array.
ServiceReply ConfigStore::List(const std::string& type, const std::string& cluster) {
  if (cluster.empty()) return ServiceReply::Fail(MissingField("cluster", true));
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clusters_.find(cluster);
  if (it == clusters_.end()) return ServiceReply::Fail(ClusterNotFound(cluster));
  ordered_json list = ordered_json::array();
  for (const auto& c : it->second.Of(type)) list.push_back(ObsConfigJson(c));
  return ServiceReply::Ok(200, std::move(list));
}

ServiceReply ConfigStore::Show(const std::string& type, const std::string& cluster,
                               const std::string& instance) {
  if (cluster.empty()) return ServiceReply::Fail(MissingField("cluster", true));
  if (instance.empty()) return ServiceReply::Fail(MissingField("instance", true));
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = clusters_.find(cluster);
  if (it == clusters_.end()) return ServiceReply::Fail(ClusterNotFound(cluster));
  auto& configs = it->second.Of(type);
  // The instance may be given by name or by ID.
  auto config = FindInstance(configs, instance);
  if (config == configs.end()) return ServiceReply::Fail(ConfigNotFound(KindOf(type), cluster, instance));
  return ServiceReply::Ok(200, ObsConfigJson(*config));
}

// The body is checked before Mutate, so malformed requests never take the lock. Answers 201 with
// only the name, ID, daemonset and endpoint of the new configuration.
ServiceReply ConfigStore::Create(const std::string& type, const nlohmann::json& json, const Caller& caller) {
  Body body;
  if (auto error = ParseBody(json, &body)) return ServiceReply::Fail(*error);
  if (body.cluster.empty()) return ServiceReply::Fail(MissingField("cluster", false));
  if (body.instance.empty()) return ServiceReply::Fail(MissingField("instance", false));
  return Mutate([&](Clusters& clusters) {
    // Any cluster name is accepted here, so a demo needs no set-up.
    auto& configs = clusters[body.cluster].Of(type);
    if (FindInstance(configs, body.instance) != configs.end()) {
      return ServiceReply::Fail(ConfigExists(KindOf(type), body.cluster, body.instance));
    }
    // The ID comes from the name, so removing an instance and creating it again gives it the same
    // ID and CRN.
    Config config = NewConfig(type, body.instance, body.ingestionKey, body.privateEndpoint, false, caller);
    configs.push_back(config);
    return ServiceReply::Ok(201, ordered_json{{"instanceName", config.instanceName},
                                              {"instanceId", config.instanceId},
                                              {"daemonsetName", config.daemonsetName},
                                              {"privateEndpoint", config.privateEndpoint}});
  });
}

// Unlike Create, the cluster must already exist (404), and so must the instance; change receives
// an iterator into the copy's vector and may erase or rewrite that entry.
template <class Change>
ServiceReply ConfigStore::ChangeConfig(const std::string& type, const nlohmann::json& json, Change change) {
  Body body;
  if (auto error = ParseBody(json, &body)) return ServiceReply::Fail(*error);
  if (body.cluster.empty()) return ServiceReply::Fail(MissingField("cluster", false));
  if (body.instance.empty()) return ServiceReply::Fail(MissingField("instance", false));
  return Mutate([&](Clusters& clusters) {
    auto it = clusters.find(body.cluster);
    if (it == clusters.end()) return ServiceReply::Fail(ClusterNotFound(body.cluster));
    Kind kind = KindOf(type);
    auto& configs = it->second.Of(type);
    auto config = FindInstance(configs, body.instance);
    if (config == configs.end()) return ServiceReply::Fail(ConfigNotFound(kind, body.cluster, body.instance));
    return change(body, kind, configs, config);
  });
}

ServiceReply ConfigStore::Remove(const std::string& type, const nlohmann::json& json) {
  return ChangeConfig(
      type, json,
      [](const Body& body, const Kind& kind, std::vector<Config>& configs,
         std::vector<Config>::iterator config) {
        // The name is copied first because erase invalidates config.
        std::string name = config->instanceName;
        configs.erase(config);
        return ServiceReply::Ok(
            200, ordered_json{{"message", "The " + kind.product + " " + kind.word +
                                              " configuration for the instance " + Quoted(name) +
                                              " was removed from the cluster " + Quoted(body.cluster) + "."},
                              {"level", "info"}});
      });
}

// Three cases: no new instance and no key switches the endpoint; a different new instance rebuilds
// the entry; otherwise a key replaces the fingerprint. Each answers with the changed record, or
// 409 when nothing would change.
ServiceReply ConfigStore::Modify(const std::string& type, const nlohmann::json& json, const Caller& caller) {
  return ChangeConfig(
      type, json,
      [&](const Body& body, const Kind& kind, std::vector<Config>& configs,
          std::vector<Config>::iterator config) {
        const std::string what = "The " + kind.word + " configuration for the instance " +
                                 Quoted(config->instanceName) + " on the cluster " + Quoted(body.cluster);

        // A body with neither a new instance nor a key switches the endpoint.
        if (body.newInstance.empty() && body.ingestionKey.empty()) {
          // Example: {"cluster":"demo","instance":"demo-sysdig","privateEndpoint":true} on a
          // public entry makes it private; sent again it answers 409.
          if (config->privateEndpoint == body.privateEndpoint) {
            return ServiceReply::Fail(
                NoChange(what + " already uses the " + EndpointWord(body.privateEndpoint) + " endpoint."));
          }
          config->privateEndpoint = body.privateEndpoint;
          return ServiceReply::Ok(200, ObsConfigJson(*config));
        }

        bool changed = false;
        // Renaming happens only when the new name matches neither the current name nor the current
        // ID. NewConfig then derives a new ID, CRN and fingerprint, keeps the endpoint and sets
        // the discovered flag to false; with no key given, the fingerprint becomes the keyless one
        // of the new ID.
        if (!body.newInstance.empty() && body.newInstance != config->instanceName &&
            body.newInstance != config->instanceId) {
          // FindInstance also matches IDs, so a new name equal to another entry's ID is refused as
          // well.
          if (FindInstance(configs, body.newInstance) != configs.end()) {
            return ServiceReply::Fail(ConfigExists(kind, body.cluster, body.newInstance));
          }
          *config =
              NewConfig(type, body.newInstance, body.ingestionKey, config->privateEndpoint, false, caller);
          changed = true;
        } else if (!body.ingestionKey.empty()) {
          // The same key hashes to the stored fingerprint, so resending the current key counts as
          // no change.
          std::string fingerprint = KeyFingerprint(body.ingestionKey, config->instanceId);
          if (fingerprint != config->keyFingerprint) {
            config->keyFingerprint = fingerprint;
            config->agentKey = fingerprint.substr(0, 16);
            changed = true;
          }
        }
        // Also reached when newInstance repeats the current name or ID and no key is given.
        if (!changed) {
          return ServiceReply::Fail(NoChange(what + " already uses this instance and " + kind.keyName + "."));
        }
        return ServiceReply::Ok(200, ObsConfigJson(*config));
      });
}

// Only the cluster is required and it must exist. Without an instance the name is the cluster, a
// dash, the kind's agent word and "-discovered", so a second keyless discovery on one cluster
// answers 409. The entry gets the keyless fingerprint, the public endpoint and the discovered
// flag, and answers 200 with the full record.
ServiceReply ConfigStore::Discover(const std::string& type, const nlohmann::json& json,
                                   const Caller& caller) {
  Body body;
  if (auto error = ParseBody(json, &body)) return ServiceReply::Fail(*error);
  if (body.cluster.empty()) return ServiceReply::Fail(MissingField("cluster", false));
  return Mutate([&](Clusters& clusters) {
    auto it = clusters.find(body.cluster);
    if (it == clusters.end()) return ServiceReply::Fail(ClusterNotFound(body.cluster));
    Kind kind = KindOf(type);
    // Without an instance the agent found on the cluster names its own.
    std::string instance =
        body.instance.empty() ? body.cluster + "-" + kind.agent + "-discovered" : body.instance;
    auto& configs = it->second.Of(type);
    if (FindInstance(configs, instance) != configs.end()) {
      return ServiceReply::Fail(ConfigExists(kind, body.cluster, instance));
    }
    Config config = NewConfig(type, instance, "", false, true, caller);
    configs.push_back(config);
    return ServiceReply::Ok(200, ObsConfigJson(config));
  });
}

}  // namespace tools::standin
