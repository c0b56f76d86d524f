// Colour functions and the process-wide colour switch.
#pragma once

#include <string>
#include <string_view>

namespace sdk::terminal {

// The environment's colour setting, under its current and its older name.
inline constexpr const char* kColorVariable = "SKYRUN_COLOR";
inline constexpr const char* kOlderColorVariable = "ZEPHRA_COLOR";

// What the colour decision looks at.
struct ColorInputs {
  // The colour setting: the environment's, else the host file's; "true" or "false" decide alone.
  std::string_view setting;
  // NO_COLOR: any non-empty value turns colour off when no setting decides.
  std::string_view noColor;
  // TERM: "dumb" turns colour off when no setting decides.
  std::string_view term;
  // Whether standard output (not standard error) is an interactive console.
  bool outputIsConsole = false;
};
bool ColorsEnabledFrom(const ColorInputs& inputs);

// The setting of the environment: kColorVariable, then kOlderColorVariable.
std::string ColorSettingFromEnvironment();
// The decision for this process with the given setting, read with the
// environment's NO_COLOR and TERM and whether standard output is a console.
bool ColorsEnabled(std::string_view setting);
// The decision from the environment alone, as the switch starts.
bool ColorsEnabled();

// The switch the colour functions read; set from ColorsEnabled() on first use
// and again once the host file's setting is known (SetColorsOn).
bool ColorsOn();
// Sets the switch.
void SetColorsOn(bool on);

std::string HeaderColor(std::string_view text);
std::string CommandColor(std::string_view text);
std::string AdvisoryColor(std::string_view text);
std::string FailureColor(std::string_view text);
std::string SuccessColor(std::string_view text);
std::string EntityNameColor(std::string_view text);
std::string PromptColor(std::string_view text);
std::string TableContentHeaderColor(std::string_view text);
std::string WarningColor(std::string_view text);

}  // namespace sdk::terminal
