// Colour functions and the process-wide colour switch.
#pragma once

#include <string>
#include <string_view>

namespace sdk::terminal {

// The colour decision from the two settings and whether standard output is a
// console: "false" is off, "true" is on, anything else follows the console.
bool ColorsEnabledFrom(std::string_view skyrunColor, std::string_view zephraColor, bool outputIsConsole);
// The decision for this process: SKYRUN_COLOR, then ZEPHRA_COLOR.
bool ColorsEnabled();

// The switch the colour functions read; fixed from ColorsEnabled on first use.
bool ColorsOn();
// Overrides the switch (tests force colour on or off with it).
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
