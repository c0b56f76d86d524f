#include "plugin/commands/shared/config_view.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/terminal/width.h"

namespace plugin::commands {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

std::vector<std::string> Labels() {
  return {plugin::i18n::T("Instance name"),   plugin::i18n::T("Instance ID"),      plugin::i18n::T("CRN"),
          plugin::i18n::T("Agent Namespace"), plugin::i18n::T("Private Endpoint"), plugin::i18n::T("Discovered Agent")};
}

// The service's texts, made safe for the terminal.
std::vector<std::string> Values(const wire::ObsConfig& config) {
  using sdk::terminal::Printable;
  return {Printable(config.InstanceName),   Printable(config.InstanceID),  Printable(config.Crn),
          Printable(config.AgentNamespace), Bool(config.PrivateEndpoint), Bool(config.DiscoveredAgent)};
}

// A service text as the terminal may show it: printable ASCII, the text of
// nearly every reply, as it is; anything else escaped into the holder.
std::string_view Shown(std::string_view text, std::string& holder) {
  if (sdk::terminal::PrintableASCII(text)) return text;
  holder = sdk::terminal::Printable(text);
  return holder;
}

}  // namespace

void PrintConfigTable(sdk::terminal::UI& ui, wire::ObsConfigs configs) {
  auto table = ui.MakeTable(Labels());
  std::array<std::string, 4> holders;
  configs.Drain([&](const wire::ObsConfigView& config) {
    table->Add({Shown(config.InstanceName, holders[0]), Shown(config.InstanceID, holders[1]),
                Shown(config.Crn, holders[2]), Shown(config.AgentNamespace, holders[3]),
                Bool(config.PrivateEndpoint), Bool(config.DiscoveredAgent)});
  });
  table->Print();
}

void PrintConfigDetails(sdk::terminal::UI& ui, const wire::ObsConfig& config) {
  auto table = ui.MakeTable({"", ""});
  std::vector<std::string> labels = Labels();
  std::vector<std::string> values = Values(config);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    table->Add({sdk::terminal::EntityNameColor(labels[i] + ":"), GetDisplayParameter(values[i])});
  }
  table->Print();
}

}  // namespace plugin::commands
