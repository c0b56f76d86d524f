/*
 * Hand-written JSON encoders and decoders for the configuration service's request and reply
 * records. Request-body encoders go through PutText and PutFlag, which drop empty strings and
 * false flags, so an all-default body encodes as {}. Reply encoders write every member in a fixed
 * order, whatever its value. Decoders chain Field calls on sdk::rest::JSONObject, labelled with
 * the record's name, and return what Done yields. Being non-template overloads, these win over the
 * template to_json and FromJSON of wire/json_binding.h wherever both match.
 */
#include "wire/config.h"

#include "sdk/rest/json_fields.h"

namespace wire {
namespace {

using Object = nlohmann::ordered_json;

// An empty string leaves the key absent rather than writing "", so a receiver sees empty and unset
// alike.
void PutText(Object& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

// Only true is written, and false is shown by absence: a ConfigBody with only PrivateEndpoint true
// encodes as {"privateEndpoint":true}.
void PutFlag(Object& out, const char* key, bool value) {
  if (value) out[key] = true;
}

}  // namespace

// Resetting out to an empty object discards anything it held, and makes an all-default body encode
// as {} rather than null.
void to_json(Object& out, const ConfigBody& body) {
  out = Object::object();
  PutText(out, "cluster", body.Cluster);
  PutText(out, "instance", body.Instance);
  PutText(out, "ingestionKey", body.IngestionKey);
  PutFlag(out, "privateEndpoint", body.PrivateEndpoint);
}

// Same keys and order as ConfigBody, with newInstance appended last. ordered_json keeps insertion
// order, so the wire order follows these calls.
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

// Reply records write every member, so empty strings appear as "" and false flags as false. The
// brace list replaces anything out held.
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

// Each Field pairs a wire key with the member it fills, using the same keys as the matching
// encoder above. The handling of missing or mistyped keys lies in JSONObject.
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

// All nine keys match the ObsConfig encoder one for one, including "instanceId" for InstanceID.
sdk::Error FromJSON(const nlohmann::json& value, ObsConfig& out) {
  return sdk::rest::JSONObject(value, "ObsConfig")
      .Field("namespace", out.Namespace)
      .Field("instanceName", out.InstanceName)
      .Field("instanceId", out.InstanceID)
      .Field("crn", out.Crn)
      .Field("agentKey", out.AgentKey)
      .Field("daemonsetName", out.DaemonsetName)
      .Field("agentNamespace", out.AgentNamespace)
      .Field("privateEndpoint", out.PrivateEndpoint)
      .Field("discoveredAgent", out.DiscoveredAgent)
      .Done();
}

sdk::Error FromJSON(const nlohmann::json& value, MessageResponse& out) {
  return sdk::rest::JSONObject(value, "MessageResponse")
      .Field("message", out.Message)
      .Field("level", out.Level)
      .Done();
}

}  // namespace wire
