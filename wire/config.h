// Wire records of the configuration service: request bodies and replies.
// Each names its members once (Members), in their order on the wire; the
// encoder and the decoder both walk that list.
#pragma once

#include <deque>
#include <nlohmann/json.hpp>
#include <string>

#include "wire/json_binding.h"

namespace wire {

// Body of create.
struct ConfigBody {
  static constexpr const char* kName = "ConfigBody";
  std::string Cluster;
  std::string Instance;
  std::string IngestionKey;
  bool PrivateEndpoint = false;

  template <class Self, class Visit>
  static void Members(Self& body, Visit&& visit) {
    visit("cluster", body.Cluster, Omit::kEmpty);
    visit("instance", body.Instance, Omit::kEmpty);
    visit("ingestionKey", body.IngestionKey, Omit::kEmpty);
    visit("privateEndpoint", body.PrivateEndpoint, Omit::kEmpty);
  }
};

// Body of replace and of the endpoint switch.
struct ModifyBody {
  static constexpr const char* kName = "ModifyBody";
  std::string Cluster;
  std::string Instance;
  std::string IngestionKey;
  bool PrivateEndpoint = false;
  std::string NewInstance;

  template <class Self, class Visit>
  static void Members(Self& body, Visit&& visit) {
    ConfigBody::Members(body, visit);
    visit("newInstance", body.NewInstance, Omit::kEmpty);
  }
};

// Body of remove and of discover: the configuration they name.
struct ClusterInstance {
  static constexpr const char* kName = "ClusterInstance";
  std::string Cluster;
  std::string Instance;

  template <class Self, class Visit>
  static void Members(Self& body, Visit&& visit) {
    visit("cluster", body.Cluster, Omit::kEmpty);
    visit("instance", body.Instance, Omit::kEmpty);
  }
};

// Reply of create.
struct ConfigResponse {
  static constexpr const char* kName = "ConfigResponse";
  std::string InstanceName;
  std::string InstanceID;
  std::string DaemonsetName;
  std::string IngestionKey;
  bool PrivateEndpoint = false;

  template <class Self, class Visit>
  static void Members(Self& reply, Visit&& visit) {
    visit("instanceName", reply.InstanceName, Omit::kNever);
    visit("instanceId", reply.InstanceID, Omit::kNever);
    visit("daemonsetName", reply.DaemonsetName, Omit::kNever);
    visit("ingestionKey", reply.IngestionKey, Omit::kNever);
    visit("privateEndpoint", reply.PrivateEndpoint, Omit::kNever);
  }
};

// One configuration as the service reports it.
struct ObsConfig {
  static constexpr const char* kName = "ObsConfig";
  std::string Namespace;
  std::string InstanceName;
  std::string InstanceID;
  std::string Crn;
  std::string AgentKey;
  std::string DaemonsetName;
  std::string AgentNamespace;
  bool PrivateEndpoint = false;
  bool DiscoveredAgent = false;

  template <class Self, class Visit>
  static void Members(Self& config, Visit&& visit) {
    visit("namespace", config.Namespace, Omit::kNever);
    visit("instanceName", config.InstanceName, Omit::kNever);
    visit("instanceId", config.InstanceID, Omit::kNever);
    visit("crn", config.Crn, Omit::kNever);
    visit("agentKey", config.AgentKey, Omit::kNever);
    visit("daemonsetName", config.DaemonsetName, Omit::kNever);
    visit("agentNamespace", config.AgentNamespace, Omit::kNever);
    visit("privateEndpoint", config.PrivateEndpoint, Omit::kNever);
    visit("discoveredAgent", config.DiscoveredAgent, Omit::kNever);
  }
};

// A deque: a long list grows without copying, and is let go of from the front
// as it is shown.
using ObsConfigs = std::deque<ObsConfig>;

// Reply of remove.
struct MessageResponse {
  static constexpr const char* kName = "MessageResponse";
  std::string Message;
  std::string Level;

  template <class Self, class Visit>
  static void Members(Self& reply, Visit&& visit) {
    visit("message", reply.Message, Omit::kNever);
    visit("level", reply.Level, Omit::kNever);
  }
};

}  // namespace wire
