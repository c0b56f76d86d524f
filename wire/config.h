// Wire records of the configuration service: request bodies and replies.
// Keys are written in field order; optional fields are left out when empty.
#pragma once

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/rest/json_fields.h"

namespace wire {

// Body of create.
struct ConfigBody {
  std::string Cluster;           // "cluster", omitted when empty
  std::string Instance;          // "instance", omitted when empty
  std::string IngestionKey;      // "ingestionKey", omitted when empty
  bool PrivateEndpoint = false;  // "privateEndpoint", omitted when false
};

// Body of replace and of the endpoint switch.
struct ModifyBody {
  std::string Cluster;
  std::string Instance;
  std::string IngestionKey;
  bool PrivateEndpoint = false;
  std::string NewInstance;  // "newInstance", omitted when empty
};

// Body of remove and of discover.
struct DeleteConfig {
  std::string Cluster;
  std::string Instance;
};

// Reply of create.
struct ConfigResponse {
  std::string InstanceName;   // "instanceName"
  std::string InstanceID;     // "instanceId"
  std::string DaemonsetName;  // "daemonsetName"
  std::string IngestionKey;   // "ingestionKey"
  bool PrivateEndpoint = false;
};

// One configuration as the service reports it.
struct ObsConfig {
  std::string Namespace;         // "namespace"
  std::string InstanceName;      // "instanceName"
  std::string InstanceID;        // "instanceId"
  std::string Crn;               // "crn"
  std::string AgentKey;          // "agentKey"
  std::string DaemonsetName;     // "daemonsetName"
  std::string AgentNamespace;    // "agentNamespace"
  bool PrivateEndpoint = false;  // "privateEndpoint"
  bool DiscoveredAgent = false;  // "discoveredAgent"
};

// A deque: a long list grows without copying, and is let go of from the front
// as it is shown.
using ObsConfigs = std::deque<ObsConfig>;

// Reply of remove.
struct MessageResponse {
  std::string Message;  // "message"
  std::string Level;    // "level"
};

void to_json(nlohmann::ordered_json& out, const ConfigBody& body);
void to_json(nlohmann::ordered_json& out, const ModifyBody& body);
void to_json(nlohmann::ordered_json& out, const DeleteConfig& body);
void to_json(nlohmann::ordered_json& out, const ConfigResponse& reply);
void to_json(nlohmann::ordered_json& out, const ObsConfig& config);
void to_json(nlohmann::ordered_json& out, const MessageResponse& reply);

sdk::Error FromJSON(const nlohmann::json& value, ConfigBody& out);
sdk::Error FromJSON(const nlohmann::json& value, ModifyBody& out);
sdk::Error FromJSON(const nlohmann::json& value, DeleteConfig& out);
sdk::Error FromJSON(const nlohmann::json& value, ConfigResponse& out);
sdk::Error FromJSON(const nlohmann::json& value, ObsConfig& out);
sdk::Error FromJSON(const nlohmann::json& value, MessageResponse& out);

}  // namespace wire
