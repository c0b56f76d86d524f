#include "wire/config.h"

#include <algorithm>
#include <cstring>

#include "sdk/rest/json_fields.h"

namespace wire {
namespace {

using Object = nlohmann::ordered_json;

void PutText(Object& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

void PutFlag(Object& out, const char* key, bool value) {
  if (value) out[key] = true;
}

}  // namespace

void to_json(Object& out, const ConfigBody& body) {
  out = Object::object();
  PutText(out, "cluster", body.Cluster);
  PutText(out, "instance", body.Instance);
  PutText(out, "ingestionKey", body.IngestionKey);
  PutFlag(out, "privateEndpoint", body.PrivateEndpoint);
}

void to_json(Object& out, const ModifyBody& body) {
  out = Object::object();
  PutText(out, "cluster", body.Cluster);
  PutText(out, "instance", body.Instance);
  PutText(out, "ingestionKey", body.IngestionKey);
  PutFlag(out, "privateEndpoint", body.PrivateEndpoint);
  PutText(out, "newInstance", body.NewInstance);
}

void to_json(Object& out, const DeleteConfig& body) {
  out = Object::object();
  PutText(out, "cluster", body.Cluster);
  PutText(out, "instance", body.Instance);
}

void to_json(Object& out, const ConfigResponse& reply) {
  out = Object{{"instanceName", reply.InstanceName},
               {"instanceId", reply.InstanceID},
               {"daemonsetName", reply.DaemonsetName},
               {"ingestionKey", reply.IngestionKey},
               {"privateEndpoint", reply.PrivateEndpoint}};
}

void to_json(Object& out, const ObsConfig& config) {
  out = Object{{"namespace", config.Namespace},
               {"instanceName", config.InstanceName},
               {"instanceId", config.InstanceID},
               {"crn", config.Crn},
               {"agentKey", config.AgentKey},
               {"daemonsetName", config.DaemonsetName},
               {"agentNamespace", config.AgentNamespace},
               {"privateEndpoint", config.PrivateEndpoint},
               {"discoveredAgent", config.DiscoveredAgent}};
}

void to_json(Object& out, const MessageResponse& reply) {
  out = Object{{"message", reply.Message}, {"level", reply.Level}};
}

sdk::Error FromJSON(const nlohmann::json& value, ConfigBody& out) {
  return sdk::rest::JSONObject(value, "ConfigBody")
      .Field("cluster", out.Cluster)
      .Field("instance", out.Instance)
      .Field("ingestionKey", out.IngestionKey)
      .Field("privateEndpoint", out.PrivateEndpoint)
      .Done();
}

sdk::Error FromJSON(const nlohmann::json& value, ModifyBody& out) {
  return sdk::rest::JSONObject(value, "ModifyBody")
      .Field("cluster", out.Cluster)
      .Field("instance", out.Instance)
      .Field("ingestionKey", out.IngestionKey)
      .Field("privateEndpoint", out.PrivateEndpoint)
      .Field("newInstance", out.NewInstance)
      .Done();
}

sdk::Error FromJSON(const nlohmann::json& value, DeleteConfig& out) {
  return sdk::rest::JSONObject(value, "DeleteConfig")
      .Field("cluster", out.Cluster)
      .Field("instance", out.Instance)
      .Done();
}

sdk::Error FromJSON(const nlohmann::json& value, ConfigResponse& out) {
  return sdk::rest::JSONObject(value, "ConfigResponse")
      .Field("instanceName", out.InstanceName)
      .Field("instanceId", out.InstanceID)
      .Field("daemonsetName", out.DaemonsetName)
      .Field("ingestionKey", out.IngestionKey)
      .Field("privateEndpoint", out.PrivateEndpoint)
      .Done();
}

sdk::Error FromJSON(const nlohmann::json& value, ObsConfig& out) { return sdk::rest::FromFlatJSON(value, out); }

sdk::Error FromJSON(const nlohmann::json& value, MessageResponse& out) {
  return sdk::rest::JSONObject(value, "MessageResponse")
      .Field("message", out.Message)
      .Field("level", out.Level)
      .Done();
}

ObsConfig ObsConfigView::Record() const {
  return ObsConfig{std::string(Namespace),     std::string(InstanceName),   std::string(InstanceID),
                   std::string(Crn),           std::string(AgentKey),       std::string(DaemonsetName),
                   std::string(AgentNamespace), PrivateEndpoint,            DiscoveredAgent};
}

ObsConfigs::ObsConfigs(std::initializer_list<ObsConfig> configs) {
  for (const ObsConfig& config : configs) push_back(config);
}

void ObsConfigs::push_back(const ObsConfig& config) {
  const std::array<const std::string*, kTexts> texts = {&config.Namespace, &config.InstanceName,
                                                        &config.InstanceID, &config.Crn,
                                                        &config.AgentKey,  &config.DaemonsetName,
                                                        &config.AgentNamespace};
  std::size_t bytes = kHead;
  for (const std::string* text : texts) bytes += text->size();
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes) {
    blocks_.emplace_back().reserve(std::max(bytes, kBlockBytes));
  }
  std::string& block = blocks_.back();
  const std::size_t start = block.size();
  for (const std::string* text : texts) {
    const auto size = static_cast<std::uint32_t>(text->size());
    block.append(reinterpret_cast<const char*>(&size), sizeof size);
  }
  block += static_cast<char>((config.PrivateEndpoint ? 1 : 0) | (config.DiscoveredAgent ? 2 : 0));
  for (const std::string* text : texts) block += *text;
  records_.push_back(Place{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(start)});
}

ObsConfigView ObsConfigs::at(std::size_t i) const {
  const char* head = blocks_[records_[i].block].data() + records_[i].offset;
  const char* text = head + kHead;
  std::array<std::string_view, kTexts> texts;
  for (std::size_t k = 0; k < kTexts; ++k) {
    std::uint32_t size = 0;
    std::memcpy(&size, head + k * sizeof size, sizeof size);
    texts[k] = std::string_view(text, size);
    text += size;
  }
  const auto flags = static_cast<unsigned char>(head[kHead - 1]);
  return ObsConfigView{texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6],
                       (flags & 1U) != 0, (flags & 2U) != 0};
}

void ObsConfigs::Drain(const std::function<void(const ObsConfigView&)>& visit) {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    // Blocks fill in order: once a configuration lies in a later block, the
    // ones before it have been visited whole.
    if (i > 0 && records_[i].block != records_[i - 1].block) std::string().swap(blocks_[records_[i - 1].block]);
    visit(at(i));
  }
  blocks_.clear();
  records_.clear();
}

void to_json(Object& out, const ObsConfigs& configs) {
  out = Object::array();
  for (std::size_t i = 0; i < configs.size(); ++i) out.push_back(Object(configs[i]));
}

sdk::Error FromJSON(const nlohmann::json& value, ObsConfigs& out) {
  std::vector<ObsConfig> list;
  sdk::Error err = sdk::rest::FromJSON(value, list);
  // Neither a list nor null: the list stays as it was.
  if (!value.is_array() && !value.is_null()) return err;
  ObsConfigs decoded;
  for (const ObsConfig& config : list) decoded.push_back(config);
  out = std::move(decoded);
  return err;
}

}  // namespace wire
