#include "plugin/commands/output.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"

namespace plugin::commands {
namespace {

constexpr std::string_view kFlag = "output";
constexpr std::string_view kJSON = "json";

using Document = nlohmann::ordered_json;

// The members the tables show and the two other names a script may need,
// under their wire names; never the agent key.
Document Object(const wire::ObsConfig& config) {
  return Document{{"instanceName", config.InstanceName},     {"instanceId", config.InstanceID},
                  {"crn", config.Crn},                       {"agentNamespace", config.AgentNamespace},
                  {"privateEndpoint", config.PrivateEndpoint}, {"discoveredAgent", config.DiscoveredAgent},
                  {"namespace", config.Namespace},           {"daemonsetName", config.DaemonsetName}};
}

// Valid UTF-8 whatever the service sent (a bad sequence becomes U+FFFD), C0
// controls escaped by the library; DEL and the C1 controls, which the library
// leaves raw and a terminal may act on, escaped here. They occur only inside
// strings, and in well-formed UTF-8 0xC2 followed by 0x80-0x9F is always one.
std::string Text(const Document& document) {
  std::string raw = document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto byte = static_cast<unsigned char>(raw[i]);
    unsigned control = 0;
    if (byte == 0x7F) {
      control = byte;
    } else if (byte == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) < 0xA0) {
      control = static_cast<unsigned char>(raw[++i]);
    } else {
      out += raw[i];
      continue;
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    out += "\\u00";
    out += kHex[control >> 4];
    out += kHex[control & 0xF];
  }
  return out;
}

}  // namespace

sdk::Result<OutputFormat> ReadOutputFormat(cli::Context& context) {
  if (!context.IsSet(kFlag)) return OutputFormat::kText;
  if (context.String(kFlag) == kJSON) return OutputFormat::kJSON;
  return IncorrectUsageError(context, plugin::i18n::T("The '--{{.FlagName}}' flag accepts only the value {{.Value}}.",
                                                      {{"FlagName", std::string(kFlag)}, {"Value", std::string(kJSON)}}));
}

bool MayAskForJSON(const std::vector<std::string>& words) {
  // Every spelling the framework accepts: -output or --output, the value as
  // the next word or after "=". Positions after "--" or a first positional
  // word are looked at as well, which only errs on the side of JSON.
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word.size() < 2 || word[0] != '-') continue;
    word.remove_prefix(word[1] == '-' ? 2 : 1);
    if (word.substr(0, kFlag.size()) != kFlag) continue;
    word.remove_prefix(kFlag.size());
    if (word.empty() && i + 1 < words.size() && words[i + 1] == kJSON) return true;
    if (!word.empty() && word[0] == '=' && word.substr(1) == kJSON) return true;
  }
  return false;
}

std::string ConfigsJSON(const wire::ObsConfigs& configs) {
  Document array = Document::array();
  for (std::size_t i = 0; i < configs.size(); ++i) array.push_back(Object(configs[i]));
  return Text(array);
}

std::string ConfigJSON(const wire::ObsConfig* config) { return config ? Text(Object(*config)) : "null"; }

}  // namespace plugin::commands
