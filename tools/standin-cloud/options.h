// The command line of standin-cloud.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tools/standin-cloud/standin_cloud.h"

namespace tools::standin {

extern const char* const kUsage;

struct HelpRequested {};
// Options, a request for help, or an error text.
using ParsedOptions = std::variant<StandinOptions, HelpRequested, std::string>;
// args: the words after the program name. Both "--name value" and "--name=value" work.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// "503,503:html" → a JSON error with 503, then an HTML page with 503.
std::variant<std::vector<Fault>, std::string> ParseFaultList(const std::string& text);

}  // namespace tools::standin
