#include "sdk/terminal/colors.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace sdk::terminal {
namespace {

bool IsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

std::atomic<bool>& ColorSwitch() {
  static std::atomic<bool> on{ColorsEnabled()};
  return on;
}

std::string Colorize(std::string_view text, std::string_view attributes) {
  if (!ColorsOn()) return std::string(text);
  std::string out;
  out.reserve(text.size() + attributes.size() + 7);
  out += "\x1b[";
  out += attributes;
  out += 'm';
  out += text;
  out += "\x1b[0m";
  return out;
}

}  // namespace

bool ColorsEnabledFrom(const ColorInputs& inputs) {
  if (inputs.setting == "false") return false;
  if (inputs.setting == "true") return true;
  if (!inputs.noColor.empty() || inputs.term == "dumb") return false;
  return inputs.outputIsConsole;
}

std::string ColorSettingFromEnvironment() {
  std::string_view setting = Env(kColorVariable);
  return std::string(setting.empty() ? Env(kOlderColorVariable) : setting);
}

bool ColorsEnabled(std::string_view setting) {
  return ColorsEnabledFrom({setting, Env("NO_COLOR"), Env("TERM"), IsTerminal()});
}

bool ColorsEnabled() { return ColorsEnabled(ColorSettingFromEnvironment()); }

bool ColorsOn() { return ColorSwitch().load(std::memory_order_relaxed); }
void SetColorsOn(bool on) { ColorSwitch().store(on, std::memory_order_relaxed); }

std::string HeaderColor(std::string_view text) { return Colorize(text, "1"); }
std::string CommandColor(std::string_view text) { return Colorize(text, "33;1"); }
std::string AdvisoryColor(std::string_view text) { return Colorize(text, "33;1"); }
std::string FailureColor(std::string_view text) { return Colorize(text, "31;1"); }
std::string SuccessColor(std::string_view text) { return Colorize(text, "32;1"); }
std::string EntityNameColor(std::string_view text) { return Colorize(text, "36;1"); }
std::string PromptColor(std::string_view text) { return Colorize(text, "36;1"); }
std::string TableContentHeaderColor(std::string_view text) { return Colorize(text, "36;1"); }
std::string WarningColor(std::string_view text) { return Colorize(text, "35;1"); }

}  // namespace sdk::terminal
