/*
 * Renders wire configurations for the terminal: a table with one row per configuration under six
 * translated labels, or a two-column block of coloured "label:" lines for one configuration.
 * Values takes its record by value, moves each of the four texts through MakePrintableValue, then
 * adds the two flags as true or false. This gives cells in the same order as Labels. The details
 * view indexes one list by the other, so both must stay six long and aligned.
 */
#include "plugin/commands/shared/config_view.h"

#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/utils.h"
#include "plugin/i18n/plugin_texts.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"

namespace plugin::commands {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

std::vector<std::string> Labels() {
  return {plugin::i18n::T("Instance name"),   plugin::i18n::T("Instance ID"),      plugin::i18n::T("CRN"),
          plugin::i18n::T("Agent Namespace"), plugin::i18n::T("Private Endpoint"), plugin::i18n::T("Discovered Agent")};
}

// The six values of a configuration, its texts made safe for the terminal.
std::vector<std::string> Values(wire::ObsConfig config) {
  std::vector<std::string> values;
  values.reserve(6);
  // Pointers to the four string members let one loop move each text out of the local copy.
  for (std::string* text : {&config.InstanceName, &config.InstanceID, &config.Crn, &config.AgentNamespace}) {
    values.push_back(sdk::terminal::MakePrintableValue(std::move(*text)));
  }
  values.emplace_back(Bool(config.PrivateEndpoint));
  values.emplace_back(Bool(config.DiscoveredAgent));
  return values;
}

}  // namespace

// The list arrives by value, and pop_front after each row drops the record whose texts were just
// moved into Values.
void PrintConfigTable(sdk::terminal::UI& ui, wire::ObsConfigs configs) {
  auto table = ui.MakeTable(Labels());
  // Each configuration moves into the table: a long list is not held twice.
  for (; !configs.empty(); configs.pop_front()) table->Add(Values(std::move(configs.front())));
  table->Print();
}

void PrintConfigDetails(sdk::terminal::UI& ui, const wire::ObsConfig& config) {
  auto table = ui.MakeTable({"", ""});
  std::vector<std::string> labels = Labels();
  // Values copies the const record here, so the caller's texts stay intact.
  std::vector<std::string> values = Values(config);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    table->Add({sdk::terminal::EntityNameColor(labels[i] + ":"), GetDisplayParameter(values[i])});
  }
  table->Print();
}

}  // namespace plugin::commands
