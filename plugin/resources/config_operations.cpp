// The seven configuration operations: one service call each.
#include <initializer_list>
#include <string_view>
#include <utility>

#include "plugin/flags/service.h"
#include "plugin/i18n/plugin_texts.h"
#include "plugin/resources/endpoint.h"
#include "sdk/format/utf8.h"
#include "sdk/rest/json_decode.h"
#include "sdk/rest/url.h"
#include "sdk/trace/sanitize.h"
#include "sdk/trace/trace.h"
#include "wire/config.h"

namespace plugin::resources {
namespace {

using sdk::rest::QueryEscape;

template <class T>
RequestBody AsBody(const T& record) {
  return nlohmann::ordered_json(record);
}

// A JSON body carries text only. A value that is not UTF-8 is named by the
// flag it came from, before the encoder would fail on it.
sdk::Error CheckBodyText(std::initializer_list<std::pair<std::string_view, const std::string*>> fields) {
  for (const auto& [flag, value] : fields) {
    if (!sdk::IsUTF8(*value)) {
      return sdk::Error::New(plugin::i18n::T("The value of flag '--{{.FlagName}}' is not valid UTF-8 text.",
                                             {{"FlagName", std::string(flag)}}));
    }
  }
  return {};
}

}  // namespace

sdk::Error NorvaneEndpoint::CreateConfig(const std::string& serviceType, const std::string& cluster,
                                         const std::string& ingestionKey, const std::string& instance,
                                         bool privateEndpoint) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering CreateConfig()");
  trace.Printf("serviceType=%s, cluster=%s, ingestionKey=%s  instance=%s\n", serviceType, cluster,
               sdk::trace::TracedKey(ingestionKey), instance);
  if (sdk::Error err = CheckBodyText({{"cluster", &cluster},
                                      {"instance", &instance},
                                      {flags::KeyFlagName(serviceType), &ingestionKey}})) {
    return err;
  }
  wire::ConfigBody body{cluster, instance, ingestionKey, privateEndpoint};
  wire::ConfigResponse reply;
  sdk::rest::Into target(reply);
  return MakeRequest("POST", sdk::Sprintf("/norvane/%s/createConfig", serviceType), AsBody(body), &target)
      .error;
}

sdk::Result<wire::ObsConfigs> NorvaneEndpoint::ListConfig(const std::string& serviceType,
                                                           const std::string& cluster) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering ListConfig()");
  trace.Printf("serviceType=%s, cluster=%s", serviceType, cluster);
  wire::ObsConfigs configs;
  sdk::rest::Into target(configs);
  std::string path = sdk::Sprintf("/norvane/%s/getConfigs?cluster=%s", serviceType, QueryEscape(cluster));
  if (sdk::Error err = MakeRequest("GET", path, std::nullopt, &target).error) return err;
  return configs;
}

sdk::Result<wire::ObsConfig> NorvaneEndpoint::ShowConfig(const std::string& serviceType,
                                                          const std::string& cluster,
                                                          const std::string& instance) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering ShowConfig()");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  wire::ObsConfig config;
  sdk::rest::Into target(config);
  std::string path = sdk::Sprintf("/norvane/%s/getConfig?cluster=%s&instance=%s", serviceType,
                                  QueryEscape(cluster), QueryEscape(instance));
  if (sdk::Error err = MakeRequest("GET", path, std::nullopt, &target).error) return err;
  return config;
}

sdk::Result<wire::MessageResponse> NorvaneEndpoint::DeleteConfig(const std::string& serviceType,
                                                                  const std::string& cluster,
                                                                  const std::string& instance) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering DeleteConfig()");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  if (sdk::Error err = CheckBodyText({{"cluster", &cluster}, {"instance", &instance}})) return err;
  wire::DeleteConfig body{cluster, instance};
  wire::MessageResponse reply;
  sdk::rest::Into target(reply);
  sdk::Error err =
      MakeRequest("POST", sdk::Sprintf("/norvane/%s/removeConfig", serviceType), AsBody(body), &target).error;
  if (err) {
    trace.Println(reply.Message);
    trace.Println(reply.Level);
    return err;
  }
  return reply;
}

sdk::Error NorvaneEndpoint::ReplaceConfig(const std::string& serviceType, const std::string& cluster,
                                          const std::string& instance, const std::string& newInstance,
                                          const std::string& ingestionKey) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering ReplaceConfig()");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  if (sdk::Error err = CheckBodyText({{"cluster", &cluster},
                                      {"instance", &instance},
                                      {"new-instance", &newInstance},
                                      {flags::KeyFlagName(serviceType), &ingestionKey}})) {
    return err;
  }
  wire::ModifyBody body{cluster, instance, ingestionKey, false, newInstance};
  wire::ObsConfig reply;
  sdk::rest::Into target(reply);
  return MakeRequest("POST", sdk::Sprintf("/norvane/%s/modifyConfig", serviceType), AsBody(body), &target)
      .error;
}

sdk::Error NorvaneEndpoint::EnableConfig(const std::string& serviceType, const std::string& cluster,
                                         const std::string& instance, bool privateEndpoint) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering EnableConfig()");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s, privateEndpoint=%s\n", serviceType, cluster,
               instance, privateEndpoint ? "true" : "false");
  if (sdk::Error err = CheckBodyText({{"cluster", &cluster}, {"instance", &instance}})) return err;
  wire::ModifyBody body{cluster, instance, "", privateEndpoint, ""};
  wire::ObsConfig reply;
  sdk::rest::Into target(reply);
  return MakeRequest("POST", sdk::Sprintf("/norvane/%s/modifyConfig", serviceType), AsBody(body), &target)
      .error;
}

sdk::Error NorvaneEndpoint::DiscoverAgent(const std::string& serviceType, const std::string& cluster,
                                          const std::string& instance) {
  auto& trace = sdk::trace::Logger();
  trace.Println("Entering DiscoverAgent()");
  trace.Printf("serviceType=%s, cluster=%s, instance=%s\n", serviceType, cluster, instance);
  if (sdk::Error err = CheckBodyText({{"cluster", &cluster}, {"instance", &instance}})) return err;
  wire::DeleteConfig body{cluster, instance};
  wire::ObsConfig reply;
  sdk::rest::Into target(reply);
  return MakeRequest("POST", sdk::Sprintf("/norvane/%s/discoverAgent", serviceType), AsBody(body), &target)
      .error;
}

}  // namespace plugin::resources
