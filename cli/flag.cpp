/*
 * Splits a flag's declared name into its forms and renders them for help. Names and HasName both
 * split at commas and trim blanks. HelpLine builds on HelpNames, which puts a prefix on each form
 * through DashedName.
 */
#include "cli/flag.h"

#include "sdk/format/text.h"
#include "sdk/terminal/space.h"
#include "sdk/format/split.h"

namespace cli {

std::vector<std::string> Flag::Names() const {
  std::vector<std::string> names;
  for (std::string_view part : sdk::Split(Name, ',')) names.emplace_back(sdk::terminal::TrimSpace(part));
  return names;
}

bool Flag::HasName(std::string_view name) const {
  for (std::string_view part : sdk::Split(Name, ',')) {
    if (sdk::terminal::TrimSpace(part) == name) return true;
  }
  return false;
}

std::string DashedName(std::string_view name) {
  // A CharCount of 1 gives "-f"; any other count gives "--force".
  return (sdk::CharCount(name) == 1 ? "-" : "--") + std::string(name);
}

std::string Flag::HelpNames(std::string_view placeholder) const {
  std::string out;
  std::vector<std::string> names = Names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += DashedName(names[i]);
    // For "output, o" with the placeholder "value", this gives "--output value, -o value". A
    // switch, or an empty placeholder, shows the names alone.
    if (TakesValue() && !placeholder.empty()) {
      out += ' ';
      out += placeholder;
    }
  }
  return out;
}

std::string Flag::HelpLine(std::string_view placeholder) const {
  return HelpNames(placeholder) + "\t" + Usage;
}

}  // namespace cli
