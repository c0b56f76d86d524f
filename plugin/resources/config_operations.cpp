// The seven configuration operations: one service call each, through one
// helper that traces them, checks the texts their body carries and calls.
#include <initializer_list>
#include <string_view>
#include <utility>

#include "plugin/flags/service.h"
#include "plugin/i18n/plugin_texts.h"
#include "plugin/resources/service_client.h"
#include "sdk/format/utf8.h"
#include "sdk/rest/json_decode.h"
#include "sdk/rest/url.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"
#include "wire/config.h"

namespace plugin::resources {
namespace {

using sdk::rest::QueryEscape;

// Joins the service type and action under "/norvane/"; the action may already carry a query string
// escaped by the caller. For example, ("logging", "getConfigs?cluster=c+1") gives
// "/norvane/logging/getConfigs?cluster=c+1", and NewRequest later puts GetBaseURL() in front of
// it.
std::string Path(const std::string& serviceType, std::string_view action) {
  return "/norvane/" + serviceType + "/" + std::string(action);
}

}  // namespace

// Shared body of every operation: it traces the entry, rejects non-UTF-8 body texts before any
// request, then calls Call with a target that decodes the reply into a fresh Reply. It returns the
// first error, or the decoded reply.
template <class Reply>
sdk::Result<Reply> NorvaneEndpoint::Operation(
    const char* name, const std::string& arguments,
    std::initializer_list<std::pair<std::string_view, const std::string*>> texts, const char* method,
    const std::string& path, const RequestBody& body) {
  // Only these two trace entries come before the request's own, and the arguments are printed
  // verbatim. Each caller must therefore hide secrets in them itself, as CreateConfig does with
  // TracedKey and ReplaceConfig does by leaving the key out.
  auto& trace = sdk::trace::Logger();
  trace.Println(std::string("Entering ") + name + "()");
  trace.Print(arguments);
  // A JSON body carries text only. A value that is not UTF-8 is named by the
  // flag it came from, before the encoder would fail on it.
  for (const auto& [flag, value] : texts) {
    // Texts are checked in list order and the first bad one wins. Its flag name, not its value,
    // goes into the error, and no request is sent.
    if (!sdk::IsUTF8(*value)) {
      return sdk::Error::New(plugin::i18n::T("The value of flag '--{{.FlagName}}' is not valid UTF-8 text.",
                                             {{"FlagName", std::string(flag)}}));
    }
  }
  // Value-initialized, so every field starts empty; after a failed call it may still hold those
  // empty values.
  Reply reply{};
  sdk::rest::Into target(reply);
  // On failure the partly decoded reply is dropped and only the error is returned.
  if (sdk::Error err = Call(method, path, body, &target).error) {
    // Only DeleteConfig's reply type has Message and Level; they are traced even when empty, as
    // the delete test expects.
    if constexpr (std::is_same_v<Reply, wire::MessageResponse>) {
      trace.Println(reply.Message);
      trace.Println(reply.Level);
    }
    return err;
  }
  return reply;
}

// The key is traced through TracedKey and checked under the flag name that KeyFlagName gives for
// this service type. Going by the tests, an empty key and a false privateEndpoint are left out of
// the JSON body. The decoded reply is discarded.
sdk::Error NorvaneEndpoint::CreateConfig(const std::string& serviceType, const std::string& cluster,
                                         const std::string& ingestionKey, const std::string& instance,
                                         bool privateEndpoint) {
  return Operation<wire::ConfigResponse>(
             "CreateConfig",
             sdk::Sprintf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s\n", serviceType, cluster,
                          sdk::trace::TracedKey(ingestionKey), instance),
             {{"cluster", &cluster}, {"instance", &instance}, {flags::KeyFlagName(serviceType), &ingestionKey}},
             "POST", Path(serviceType, "createConfig"),
             nlohmann::ordered_json(wire::ConfigBody{cluster, instance, ingestionKey, privateEndpoint}))
      .error();
}

// Nothing goes into a body, so no text is checked. The cluster is query-escaped: "my cluster&x/y"
// becomes "my+cluster%26x%2Fy".
sdk::Result<wire::ObsConfigs> NorvaneEndpoint::ListConfig(const std::string& serviceType,
                                                           const std::string& cluster) {
  return Operation<wire::ObsConfigs>("ListConfig", sdk::Sprintf("serviceType=%s, cluster=%s", serviceType, cluster),
                                     {}, "GET", Path(serviceType, "getConfigs?cluster=" + QueryEscape(cluster)),
                                     std::nullopt);
}

// Both query values are escaped separately, so an "&" or "/" in either cannot split the query.
sdk::Result<wire::ObsConfig> NorvaneEndpoint::ShowConfig(const std::string& serviceType,
                                                          const std::string& cluster,
                                                          const std::string& instance) {
  return Operation<wire::ObsConfig>(
      "ShowConfig", sdk::Sprintf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance), {},
      "GET", Path(serviceType, "getConfig?cluster=" + QueryEscape(cluster) + "&instance=" + QueryEscape(instance)),
      std::nullopt);
}

// The only operation that returns its decoded reply on a POST; a 2xx with an empty body gives an
// empty Message.
sdk::Result<wire::MessageResponse> NorvaneEndpoint::DeleteConfig(const std::string& serviceType,
                                                                  const std::string& cluster,
                                                                  const std::string& instance) {
  return Operation<wire::MessageResponse>(
      "DeleteConfig", sdk::Sprintf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance),
      {{"cluster", &cluster}, {"instance", &instance}}, "POST", Path(serviceType, "removeConfig"),
      nlohmann::ordered_json(wire::ClusterInstance{cluster, instance}));
}

// Sends privateEndpoint as false. The tests show newInstance is left out of the body when empty.
// The traced arguments never include the key or the new instance.
sdk::Error NorvaneEndpoint::ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                                          const std::string& instance, const std::string& newInstance,
                                          const std::string& ingestionKey) {
  return Operation<wire::ObsConfig>(
             "ReplaceConfig",
             sdk::Sprintf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance),
             {{"cluster", &cluster},
              {"instance", &instance},
              {"new-instance", &newInstance},
              {flags::KeyFlagName(serviceType), &ingestionKey}},
             "POST", Path(serviceType, "modifyConfig"),
             nlohmann::ordered_json(wire::ModifyBody{cluster, instance, ingestionKey, false, newInstance}))
      .error();
}

// Uses the same modifyConfig path as ReplaceConfig, but with an empty key and an empty new
// instance, so the body carries only cluster, instance and, when true, privateEndpoint.
sdk::Error NorvaneEndpoint::EnableConfig(const std::string& serviceType, const std::string& cluster,
                                         const std::string& instance, bool privateEndpoint) {
  return Operation<wire::ObsConfig>("EnableConfig",
                                    sdk::Sprintf("serviceType=%s, cluster=%s, instance=%s, privateEndpoint=%s\n",
                                                 serviceType, cluster, instance, privateEndpoint ? "true" : "false"),
                                    {{"cluster", &cluster}, {"instance", &instance}}, "POST",
                                    Path(serviceType, "modifyConfig"),
                                    nlohmann::ordered_json(wire::ModifyBody{cluster, instance, "", privateEndpoint, ""}))
      .error();
}

// Has the same body shape as DeleteConfig, but on the discoverAgent path and with its reply
// discarded.
sdk::Error NorvaneEndpoint::DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                                          const std::string& instance) {
  return Operation<wire::ObsConfig>(
             "DiscoverAgent",
             sdk::Sprintf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance),
             {{"cluster", &cluster}, {"instance", &instance}}, "POST", Path(serviceType, "discoverAgent"),
             nlohmann::ordered_json(wire::ClusterInstance{cluster, instance}))
      .error();
}

}  // namespace plugin::resources
