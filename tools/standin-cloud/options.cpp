/*
 * Turns the command-line words into StandinOptions, a help request or an error text, and parses
 * --fail-next lists into Faults. ParseOptions walks the words once and splits "--name=value"
 * forms. Each option takes either its inline value or the next word. The first problem found ends
 * parsing with its message. Checks that involve two options run after the loop, so their order on
 * the line does not matter.
 */
#include "tools/standin-cloud/options.h"

#include <charconv>
#include <optional>
#include <sstream>

namespace tools::standin {

const char* const kUsage =
    "Usage: standin-cloud [options]\n"
    "Serves the configuration service, the token endpoint and the plug-in listing on 127.0.0.1.\n"
    "\n"
    "  --port N                  port to listen on; 0 (default) picks a free one\n"
    "  --state FILE              keep the configurations in FILE (written atomically)\n"
    "  --seed                    add one logging and one monitoring configuration to cluster \"demo\"\n"
    "  --token-lifetime SECONDS  lifetime of issued access tokens (default 3600)\n"
    "  --refresh-lifetime SECONDS  lifetime of refresh tokens (default 2592000)\n"
    "  --plugin-version VERSION  version in the plug-in listing (default 1.0.61)\n"
    "  --client-id ID            client the token endpoint accepts (default sr)\n"
    "  --client-secret SECRET    that client's secret (default sr); both empty: any client\n"
    "  --fail-next LIST          answer the next service requests with these statuses,\n"
    "                            e.g. 503,503:html (\":html\" sends an HTML page instead of JSON)\n"
    "  --tls                     serve HTTPS with a self-signed certificate made at start\n"
    "                            (no client trusts it: for testing certificate checks)\n"
    "  --cert-out FILE           with --tls: write that certificate (PEM) to FILE before\n"
    "                            listening, for a client told to trust it\n"
    "  --quiet                   do not log requests on standard error\n"
    "  --help                    show this text\n"
    "\n"
    "The environment variable STANDIN_SIGNING_KEY, when set, is the token signing key;\n"
    "otherwise a random key is made at every start.\n";

namespace {

// The whole text must be consumed, so "5s", "" and "+5" all give nullopt. "-5" parses, and callers
// apply their own ranges.
std::optional<std::int64_t> ParseInteger(const std::string& text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<std::vector<Fault>, std::string> ParseFaultList(const std::string& text) {
  std::vector<Fault> faults;
  std::stringstream in(text);
  std::string item;
  // getline yields no empty last item, so "503," is one fault. ",503" gives an empty first item
  // that fails as not an HTTP status, and an empty text yields no items and reaches the error
  // below.
  while (std::getline(in, item, ',')) {
    Fault fault;
    std::string status = item;
    // Only the first colon splits, so "503:html:x" has the kind "html:x" and is refused.
    if (std::size_t colon = item.find(':'); colon != std::string::npos) {
      if (item.substr(colon + 1) != "html") return "unknown fault kind in '" + item + "'";
      status = item.substr(0, colon);
      // The html kind only sets the content type; the page itself is made when the fault is
      // served.
      fault.contentType = "text/html; charset=utf-8";
    }
    auto code = ParseInteger(status);
    if (!code || *code < 100 || *code > 599) return "'" + item + "' is not an HTTP status";
    fault.status = int(*code);
    faults.push_back(fault);
  }
  if (faults.empty()) return std::string("--fail-next needs at least one status");
  return faults;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  StandinOptions options;
  // Logging is switched on here so that only --quiet turns it off.
  options.logRequests = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only words starting with "--" can carry an inline value, so "-h=1" stays one unknown word.
    if (std::size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      // Taking the next word advances the loop index, so "--state --seed" uses "--seed" as the
      // file name, and --seed is then not read as an option.
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    auto seconds = [&](std::int64_t* target) -> std::string {
      auto text = value();
      if (!text) return name + " needs a value";
      auto number = ParseInteger(*text);
      if (!number || *number <= 0) return name + " needs a positive number of seconds, not '" + *text + "'";
      *target = *number;
      return "";
    };
    auto text = [&](std::string* target) -> std::string {
      auto v = value();
      if (!v) return name + " needs a value";
      *target = *v;
      return "";
    };

    std::string failure;
    // Help returns as soon as it is reached. Options before it are parsed and dropped, but a bad
    // option earlier on the line returns its error first.
    if (name == "--help" || name == "-h") {
      return HelpRequested{};
    } else if (name == "--port") {
      auto v = value();
      auto number = v ? ParseInteger(*v) : std::nullopt;
      // Handled apart from seconds() because 0 is allowed here (the system picks a port), while
      // lifetimes must be positive.
      if (!number || *number < 0 || *number > 65535) return "--port needs a port number from 0 to 65535";
      options.port = int(*number);
    } else if (name == "--state") {
      failure = text(&options.statePath);
    } else if (name == "--seed") {
      options.seed = true;
    } else if (name == "--token-lifetime") {
      failure = seconds(&options.tokenLifetime);
    } else if (name == "--refresh-lifetime") {
      failure = seconds(&options.refreshLifetime);
    } else if (name == "--plugin-version") {
      failure = text(&options.pluginVersion);
    } else if (name == "--client-id") {
      failure = text(&options.clientId);
    } else if (name == "--client-secret") {
      failure = text(&options.clientSecret);
    } else if (name == "--fail-next") {
      auto v = value();
      if (!v) return std::string("--fail-next needs a value");
      auto faults = ParseFaultList(*v);
      if (auto* error = std::get_if<std::string>(&faults)) return "--fail-next: " + *error;
      auto& list = std::get<std::vector<Fault>>(faults);
      // Repeated --fail-next options append, so their faults are served in command-line order.
      options.failNext.insert(options.failNext.end(), list.begin(), list.end());
    } else if (name == "--tls") {
      options.tls = true;
    } else if (name == "--cert-out") {
      failure = text(&options.certificateOut);
    } else if (name == "--quiet") {
      options.logRequests = false;
    } else {
      return "unknown option '" + args[i] + "'";
    }
    if (!failure.empty()) return failure;
  }
  if (!options.certificateOut.empty() && !options.tls) return std::string("--cert-out needs --tls");
  // ID and secret must be both empty (any client is accepted) or both set. With the default pair,
  // emptying only one of them fails here.
  if (options.clientId.empty() != options.clientSecret.empty()) {
    return std::string("--client-id and --client-secret go together");
  }
  return options;
}

}  // namespace tools::standin
