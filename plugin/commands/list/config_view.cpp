/*
 * Renders configurations for the terminal in two layouts: a table with one row per configuration
 * under six translated labels, or, for a single configuration, a two-column block of coloured
 * "label:" lines with their values. Labels gives the headings and Values the cells in the same
 * order, so both lists must stay six long and aligned. The details view indexes the values by
 * label position. Texts pass through the terminal printing helpers, and the two flags print as the
 * words true and false.
 */
#include "plugin/commands/list/config_view.h"

#include <array>
#include <utility>
#include <string>
#include <vector>

#include "plugin/commands/utils.h"
#include "plugin/i18n/i18n.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"

namespace plugin::commands {
namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

std::vector<std::string> Labels() {
  return {plugin::i18n::T("Instance name"),   plugin::i18n::T("Instance ID"),      plugin::i18n::T("CRN"),
          plugin::i18n::T("Agent Namespace"), plugin::i18n::T("Private Endpoint"), plugin::i18n::T("Discovered Agent")};
}

// The service's texts, made safe for the terminal.
std::vector<std::string> Values(const model::ObsConfig& config) {
  using sdk::terminal::Printable;
  return {Printable(config.InstanceName),   Printable(config.InstanceID),  Printable(config.Crn),
          Printable(config.AgentNamespace), Bool(config.PrivateEndpoint), Bool(config.DiscoveredAgent)};
}

}  // namespace

void PrintConfigTable(sdk::terminal::UI& ui, model::ObsConfigs configs) {
  using sdk::terminal::MakePrintable;
  auto table = ui.MakeTable(Labels());
  for (model::ObsConfig& config : configs) {
    table->Add({MakePrintable(std::move(config.InstanceName)), MakePrintable(std::move(config.InstanceID)),
                MakePrintable(std::move(config.Crn)), MakePrintable(std::move(config.AgentNamespace)),
                Bool(config.PrivateEndpoint), Bool(config.DiscoveredAgent)});
    // The four texts have just been moved out, so this resets the record to a defined empty state
    // and keeps no second copy of a long list while the table grows.
    config = model::ObsConfig{};
  }
  table->Print();
}

void PrintConfigDetails(sdk::terminal::UI& ui, const model::ObsConfig& config) {
  auto table = ui.MakeTable({"", ""});
  std::vector<std::string> labels = Labels();
  std::vector<std::string> values = Values(config);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    table->Add({sdk::terminal::EntityNameColor(labels[i] + ":"), GetDisplayParameter(values[i])});
  }
  table->Print();
}

}  // namespace plugin::commands
