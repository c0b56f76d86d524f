// Wire records of the configuration service: request bodies and replies.
// Keys are written in field order; optional fields are left out when empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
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

// The fields of one configuration of an ObsConfigs, valid while the list is.
struct ObsConfigView {
  std::string_view Namespace;
  std::string_view InstanceName;
  std::string_view InstanceID;
  std::string_view Crn;
  std::string_view AgentKey;
  std::string_view DaemonsetName;
  std::string_view AgentNamespace;
  bool PrivateEndpoint = false;
  bool DiscoveredAgent = false;

  ObsConfig Record() const;
};

// A list of configurations, held compactly: the fields of each one after
// the other in large blocks, without an allocation per configuration, so a
// reply of thousands costs little more than its text.
class ObsConfigs {
 public:
  using value_type = ObsConfig;

  ObsConfigs() = default;
  ObsConfigs(std::initializer_list<ObsConfig> configs);

  void push_back(const ObsConfig& config);
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  ObsConfigView at(std::size_t i) const;
  ObsConfig operator[](std::size_t i) const { return at(i).Record(); }
  ObsConfig front() const { return (*this)[0]; }

  // Hands each configuration to visit, in order, and lets go of the memory
  // of those visited: the list is empty afterwards.
  void Drain(const std::function<void(const ObsConfigView&)>& visit);

 private:
  static constexpr std::size_t kTexts = 7;
  static constexpr std::size_t kHead = kTexts * sizeof(std::uint32_t) + 1;
  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

  // Each configuration: the sizes of its seven texts, a byte of switches,
  // then the texts, found by its block and its offset there.
  struct Place {
    std::uint32_t block;
    std::uint32_t offset;
  };
  std::vector<std::string> blocks_;
  std::vector<Place> records_;
};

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
void to_json(nlohmann::ordered_json& out, const ObsConfigs& configs);
void to_json(nlohmann::ordered_json& out, const MessageResponse& reply);

sdk::Error FromJSON(const nlohmann::json& value, ConfigBody& out);
sdk::Error FromJSON(const nlohmann::json& value, ModifyBody& out);
sdk::Error FromJSON(const nlohmann::json& value, DeleteConfig& out);
sdk::Error FromJSON(const nlohmann::json& value, ConfigResponse& out);
sdk::Error FromJSON(const nlohmann::json& value, ObsConfig& out);
sdk::Error FromJSON(const nlohmann::json& value, ObsConfigs& out);
sdk::Error FromJSON(const nlohmann::json& value, MessageResponse& out);

}  // namespace wire

// Lists of configurations are the large replies: they take the fast reader.
template <>
struct sdk::rest::FlatFields<wire::ObsConfig> {
  using C = wire::ObsConfig;
  static constexpr std::string_view kName = "ObsConfig";
  static constexpr std::array<FlatField<C>, 9> kFields = {{
      {"namespace", &C::Namespace},
      {"instanceName", &C::InstanceName},
      {"instanceId", &C::InstanceID},
      {"crn", &C::Crn},
      {"agentKey", &C::AgentKey},
      {"daemonsetName", &C::DaemonsetName},
      {"agentNamespace", &C::AgentNamespace},
      {"privateEndpoint", nullptr, &C::PrivateEndpoint},
      {"discoveredAgent", nullptr, &C::DiscoveredAgent},
  }};
};
