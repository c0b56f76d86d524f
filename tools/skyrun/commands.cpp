#include "tools/skyrun/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ctime>
#include <functional>
#include <map>
#include <optional>

#include "tools/skyrun/login.h"
#include "tools/skyrun/namespaces.h"
#include "tools/skyrun/plugin_process.h"
#include "tools/skyrun/token_claims.h"

namespace tools::skyrun {
namespace {

// The host's usage, naming it as it was started (SKYRUN_CLI: the stand-ins'
// launcher runs it as norvane-standins).
std::string Usage(const std::string& name) {
  // Every usage line starts with two spaces and the host's name.
  const std::string n = "  " + name;
  return name + ": a minimal stand-in of the host tool.\n"
         "\n"
         "Usage:\n" +
         n + " login --endpoint URL [-u USER] [-p PASSWORD] [-r REGION] [--client-id ID --client-secret SECRET]\n"
             "      log in at the stand-in cloud at URL; later logins may leave --endpoint out\n" +
         n + " logout\n" + n + " target [-r REGION]\n" + n +
         " config [--locale LOCALE|CLEAR] [--color true|false] [--trace true|false|PATH]\n" + n +
         " plugin list\n"
         "      the plug-in's name and version\n" +
         n + " nv ...\n"
             "      a command of the norvane-service plug-in\n" +
         n + " --complete WORDS...\n"
             "      the completion candidates of the words\n" +
         n + " help | --version\n"
             "\n"
             "The configuration lives in $SKYRUN_CONFIG_HOME, else $SKYRUN_HOME/.skyrun, else $HOME/.skyrun.\n"
             "'" + name + " config' alone shows the settings; SKYRUN_COLOR and SKYRUN_TRACE override the last two.\n"
             "The plug-in is $SKYRUN_PLUGIN_PATH, else norvane-service beside skyrun. It reaches the\n"
             "service, the token endpoint and the plug-in listing at the endpoint of the login.\n";
}

// The host's own commands, each with the flags it takes.
const std::map<std::string, std::vector<std::string>>& HostCommands() {
  // Completion uses these keys as the host's words and the flag lists as the candidates after a
  // command.
  static const std::map<std::string, std::vector<std::string>> commands = {
      {"config", {"--locale", "--color", "--trace"}},
      {"help", {}},
      {"login", {"--endpoint", "--user", "--password", "--region", "--client-id", "--client-secret"}},
      {"logout", {}},
      {"plugin", {}},
      {"target", {"--region"}},
  };
  return commands;
}

// Login falls back on these when the matching flag is absent; the client default serves as both
// client id and client secret.
constexpr const char* kDefaultUser = "demo@example.com";
constexpr const char* kDefaultPassword = "standin";
constexpr const char* kDefaultRegion = "tm-east";
constexpr const char* kDefaultClient = "sr";
// Written into the record with every change the host makes.
constexpr const char* kSDKVersion = "0.4.0";

// The locales the plug-in has catalogues for, in the letter case it expects.
constexpr const char* kLocales[] = {"de_DE", "en_US", "es_ES", "fr_FR", "it_IT",
                                    "ja_JP", "ko_KR", "pt_BR", "zh_Hans", "zh_Hant"};

// Returns the status so a caller can end with a single return.
int Failed(std::ostream& err, const std::string& message, int status = 1) {
  err << "FAILED\n" << message << "\n\n";
  return status;
}

// "--name value", "--name=value" and "-n value" for the given names (long name → short name).
struct Flags {
  // Keyed by the long name; a flag given twice keeps its last value.
  std::map<std::string, std::string> values;
  std::string error;
};
// Every word from first on must be a known flag or the value of one, so these commands take no
// positional arguments; the first unknown word stops parsing with an error.
Flags ParseFlags(const std::vector<std::string>& args, std::size_t first,
                 const std::map<std::string, std::string>& names) {
  Flags flags;
  for (std::size_t i = first; i < args.size(); ++i) {
    std::string word = args[i];
    std::optional<std::string> value;
    // Only words starting with "-" are split at '=', e.g. "--region=tm-west" gives word "--region"
    // and value "tm-west"; a value given this way may be empty.
    if (std::size_t eq = word.find('='); word.rfind("-", 0) == 0 && eq != std::string::npos) {
      value = word.substr(eq + 1);
      word = word.substr(0, eq);
    }
    std::string name;
    for (const auto& [longName, shortName] : names) {
      // A long name matches with two dashes or one, so "-region" works like "--region"; a short
      // name matches only when it is not empty.
      if (word == "--" + longName || word == "-" + longName ||
          (!shortName.empty() && word == "-" + shortName)) {
        name = longName;
      }
    }
    if (name.empty()) {
      flags.error = "Incorrect usage: unknown flag or argument '" + args[i] + "'";
      return flags;
    }
    if (!value) {
      // A flag at the end of the words with no '=' value is an error rather than an empty value.
      if (i + 1 >= args.size()) {
        flags.error = "Incorrect usage: " + word + " needs a value";
        return flags;
      }
      value = args[++i];
    }
    flags.values[name] = *value;
  }
  return flags;
}

std::string Lower(std::string text) {
  // tolower gets the byte as unsigned char, since a negative char value is undefined for it.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The supported locale a typed name means ("ja-jp" is ja_JP), "" for CLEAR,
// nullopt for anything else.
std::optional<std::string> LocaleSetting(const std::string& typed) {
  // "clear" is checked before dashes are replaced; e.g. "JA-jp" becomes "ja_jp", which matches
  // Lower("ja_JP") and returns "ja_JP".
  std::string wanted = Lower(typed);
  if (wanted == "clear") return "";
  std::replace(wanted.begin(), wanted.end(), '-', '_');
  for (const char* locale : kLocales) {
    if (Lower(locale) == wanted) return std::string(locale);
  }
  return std::nullopt;
}

// Only an absent flag takes the fallback; a flag given with an empty value returns "".
std::string Value(const Flags& flags, const std::string& name, const std::string& fallback = "") {
  auto it = flags.values.find(name);
  return it == flags.values.end() ? fallback : it->second;
}

// RFC 3339 with the local offset and whole seconds.
std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[40];
  // %z gives the offset without a colon, e.g. "...T10:00:00+0530".
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string stamp = text;
  // Inserts a colon before the last two digits: "+0530" becomes "+05:30".
  if (stamp.size() >= 5) stamp.insert(stamp.size() - 2, ":");
  // A zero offset is written as "Z".
  if (stamp.size() >= 6 && stamp.compare(stamp.size() - 6, 6, "+00:00") == 0)
    stamp.replace(stamp.size() - 6, 6, "Z");
  return stamp;
}

void PrintTarget(std::ostream& out, const nlohmann::ordered_json& record) {
  // The user is the email claim of the stored token; with no such claim it shows as not logged in.
  nlohmann::json claims = TokenClaims(record["IAMToken"].get<std::string>());
  std::string user = claims.value("email", "");
  const auto& account = record["Account"];
  // An empty account GUID, as left by logout or a token without an account, shows "No account
  // targeted".
  std::string accountText =
      account["GUID"].get<std::string>().empty()
          ? "No account targeted"
          : account["Name"].get<std::string>() + " (" + account["GUID"].get<std::string>() + ")";
  out << "API endpoint:   " << record["APIEndpoint"].get<std::string>() << "\n"
      << "Region:         " << record["Region"].get<std::string>() << "\n"
      << "User:           " << (user.empty() ? "Not logged in" : user) << "\n"
      << "Account:        " << accountText << "\n";
}

class Skyrun {
 public:
  // The configuration directory and the host name are both taken from the environment once, at
  // construction.
  Skyrun(const Environment& env, const std::string& selfExe, std::ostream& out, std::ostream& err)
      : env_(env), selfExe_(selfExe), out_(out), err_(err), config_(ConfigDir(env)), name_(HostName(env)) {}

  // Help and version are checked before dispatch; any other first word, including an unknown flag,
  // goes to the plug-in.
  int Run(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
      out_ << Usage(name_);
      return 0;
    }
    if (args[0] == "--version" || args[0] == "-v") {
      out_ << name_ << " version " << kPackageVersion << " (stand-in host)\n";
      return 0;
    }
    if (args[0] == "login") return Login(args);
    if (args[0] == "logout") return Logout(args);
    if (args[0] == "target") return Target(args);
    if (args[0] == "config") return Config(args);
    if (args[0] == "plugin") return PluginList(args);
    if (args[0] == "--complete") return Complete(std::vector<std::string>(args.begin() + 1, args.end()));
    return Plugin(args, false);
  }

 private:
  // Empty on success; otherwise the loader's message with a prefix saying the read failed.
  std::string LoadConfig() {
    std::string error = config_.Load();
    return error.empty() ? "" : "The configuration cannot be read: " + error;
  }
  // The change callback receives the record to modify; an error comes back with a prefix saying
  // the write failed.
  std::string UpdateConfig(const std::function<void(nlohmann::ordered_json& record)>& change) {
    std::string error = config_.Update(change);
    return error.empty() ? "" : "The configuration cannot be written: " + error;
  }

  int Login(const std::vector<std::string>& args) {
    Flags flags = ParseFlags(args, 1,
                             {{"endpoint", "a"},
                              {"user", "u"},
                              {"password", "p"},
                              {"region", "r"},
                              {"client-id", ""},
                              {"client-secret", ""}});
    if (!flags.error.empty()) return Failed(err_, flags.error, 2);
    if (std::string error = LoadConfig(); !error.empty()) return Failed(err_, error);
    auto& record = config_.record();

    LoginRequest request;
    request.endpoint = Value(flags, "endpoint", record["APIEndpoint"].get<std::string>());
    while (!request.endpoint.empty() && request.endpoint.back() == '/') request.endpoint.pop_back();
    if (request.endpoint.empty()) {
      return Failed(err_, "Incorrect usage: no endpoint stored yet; give --endpoint URL", 2);
    }
    request.user = Value(flags, "user", kDefaultUser);
    request.password = Value(flags, "password", kDefaultPassword);
    request.clientId = Value(flags, "client-id", kDefaultClient);
    request.clientSecret = Value(flags, "client-secret", kDefaultClient);

    // Printed before the token request, so it shows even when authentication fails.
    out_ << "API endpoint: " << request.endpoint << "\nAuthenticating...\n";
    TokenPair tokens = RequestTokens(request);
    if (!tokens.error.empty()) return Failed(err_, tokens.error);

    // The email claim wins over the typed user; the account id comes from account.bss only when
    // account is an object, else stays empty.
    nlohmann::json claims = TokenClaims(tokens.accessToken);
    std::string email = claims.value("email", request.user);
    std::string accountId;
    if (claims.contains("account") && claims["account"].is_object())
      accountId = claims["account"].value("bss", "");

    // Every field of the login is written in one update, so a failed write leaves no half-stored
    // login.
    const std::string error = UpdateConfig([&](nlohmann::ordered_json& record) {
      record["APIEndpoint"] = request.endpoint;
      record["IAMEndpoint"] = request.endpoint;
      record["CloudType"] = "standin";
      record["CloudName"] = "standin";
      // The region comes from the flag, else the stored one, else the default; it is read inside
      // the callback, from the record being updated.
      std::string region = Value(flags, "region", record["Region"].get<std::string>());
      if (region.empty()) region = kDefaultRegion;
      record["Region"] = region;
      record["RegionID"] = region;
      // Stored as token type, a space and the access token, the form PrintTarget later decodes.
      record["IAMToken"] = tokens.tokenType + " " + tokens.accessToken;
      record["IAMRefreshToken"] = tokens.refreshToken;
      record["Account"] = {{"GUID", accountId}, {"Name", "Stand-in Account"}, {"Owner", email}};
      record["LoginAt"] = Now();
      record["SDKVersion"] = kSDKVersion;
    });
    if (!error.empty()) return Failed(err_, error);
    out_ << "OK\n\n";
    PrintTarget(out_, config_.record());
    return 0;
  }

  // Only the session keys are reset to the empty configuration's values; endpoint, region, locale,
  // colour and trace stay.
  int Logout(const std::vector<std::string>& args) {
    if (args.size() > 1) return Failed(err_, "Incorrect usage: logout takes no arguments", 2);
    out_ << "Logging out...\n";
    const std::string error = UpdateConfig([](nlohmann::ordered_json& record) {
      const auto empty = EmptyHostConfig();
      for (const char* key : {"IAMToken", "IAMRefreshToken", "Account", "ResourceGroup", "LoginAt"}) {
        record[key] = empty[key];
      }
      record["SDKVersion"] = kSDKVersion;
    });
    if (!error.empty()) return Failed(err_, error);
    out_ << "OK\n";
    return 0;
  }

  // With --region the record is updated first; without it the stored record is only loaded; both
  // paths then print the target.
  int Target(const std::vector<std::string>& args) {
    Flags flags = ParseFlags(args, 1, {{"region", "r"}});
    if (!flags.error.empty()) return Failed(err_, flags.error, 2);
    if (auto region = flags.values.find("region"); region != flags.values.end()) {
      // An empty region, given as "-r=" or "-r ''", is refused before anything is written.
      if (region->second.empty()) return Failed(err_, "Incorrect usage: the region must not be empty", 2);
      const std::string error = UpdateConfig([&](nlohmann::ordered_json& record) {
        record["Region"] = region->second;
        record["RegionID"] = region->second;
        record["SDKVersion"] = kSDKVersion;
      });
      if (!error.empty()) return Failed(err_, error);
    } else if (std::string error = LoadConfig(); !error.empty()) {
      return Failed(err_, error);
    }
    PrintTarget(out_, config_.record());
    return 0;
  }

  // The settings the host keeps for itself and its plug-ins: each flag is
  // checked before any is written, then the whole record is written once.
  int Config(const std::vector<std::string>& args) {
    // These flags have no short names.
    Flags flags = ParseFlags(args, 1, {{"locale", ""}, {"color", ""}, {"trace", ""}});
    if (!flags.error.empty()) return Failed(err_, flags.error, 2);
    std::map<std::string, std::string> changes;
    if (auto typed = flags.values.find("locale"); typed != flags.values.end()) {
      std::optional<std::string> locale = LocaleSetting(typed->second);
      if (!locale) {
        std::string known;
        // The supported locales, comma-separated in kLocales order.
        for (const char* l : kLocales) known += std::string(known.empty() ? "" : ", ") + l;
        return Failed(err_,
                      "Incorrect usage: '" + typed->second + "' is not a supported locale. Use one of " + known +
                          ", or CLEAR.",
                      2);
      }
      changes["Locale"] = *locale;
    }
    if (auto typed = flags.values.find("color"); typed != flags.values.end()) {
      // Accepted in any letter case and stored in lower case.
      std::string color = Lower(typed->second);
      if (color != "true" && color != "false")
        return Failed(err_, "Incorrect usage: --color takes true or false, not '" + typed->second + "'.", 2);
      changes["ColorEnabled"] = color;
    }
    if (auto typed = flags.values.find("trace"); typed != flags.values.end()) {
      std::string trace = typed->second;
      if (trace.empty()) return Failed(err_, "Incorrect usage: --trace takes true, false or a file path.", 2);
      // "true" and "false" in any case are stored lower-cased; any other text is taken as a file
      // path.
      if (Lower(trace) == "true" || Lower(trace) == "false") {
        trace = Lower(trace);
      } else {
        // Commands run from other directories write to the same file.
        std::error_code ec;
        // The path is made absolute against the current directory and normalised; if that fails it
        // is stored as typed.
        std::filesystem::path absolute = std::filesystem::absolute(trace, ec);
        if (!ec) trace = absolute.lexically_normal().string();
      }
      changes["Trace"] = trace;
    }

    // With no flags the settings are only loaded and shown; with changes they are written once and
    // "OK" is printed before them.
    if (changes.empty()) {
      if (std::string error = LoadConfig(); !error.empty()) return Failed(err_, error);
    } else {
      const std::string error = UpdateConfig([&](nlohmann::ordered_json& record) {
        for (const auto& [key, value] : changes) record[key] = value;
        record["SDKVersion"] = kSDKVersion;
      });
      if (!error.empty()) return Failed(err_, error);
      out_ << "OK\n\n";
    }
    const auto& record = config_.record();
    // An empty stored value is shown as its unset description.
    auto shown = [&record](const char* key, const char* unset) {
      std::string value = record[key].get<std::string>();
      return value.empty() ? std::string(unset) : value;
    };
    out_ << "Locale:   " << shown("Locale", "not set (the system's language)") << "\n"
         << "Color:    " << shown("ColorEnabled", "not set (on for a console)") << "\n"
         << "Trace:    " << shown("Trace", "false") << "\n";
    return 0;
  }

  // "skyrun plugin list": the plug-in's name and version, as a host lists
  // the plug-ins it has.
  int PluginList(const std::vector<std::string>& args) {
    // Accepts exactly "plugin list"; any other word after "plugin" is a usage error.
    if (args.size() != 2 || args[1] != "list") return Failed(err_, "Incorrect usage: " + name_ + " plugin list", 2);
    nlohmann::json metadata;
    if (int status = Metadata(metadata); status != 0) return status;
    // A missing Version becomes an empty object, so every part shows as "0".
    const nlohmann::json version = metadata.value("Version", nlohmann::json::object());
    auto part = [&version](const char* key) {
      // dump gives the value's JSON text: 3 becomes "3", while a string part would keep its
      // quotes.
      return version.is_object() && version.contains(key) ? version[key].dump() : std::string("0");
    };
    const std::string name = metadata.value("Name", std::string());
    // The name column is 11 wide (the length of "Plugin Name") plus 3 spaces; a longer name widens
    // the header instead, e.g. a 15-letter name puts 7 spaces after the header and 3 after the
    // name, so both columns line up.
    out_ << "Plugin Name" << std::string(name.size() > 11 ? name.size() - 11 + 3 : 3, ' ') << "Version\n"
         << name << std::string(name.size() < 11 ? 11 - name.size() + 3 : 3, ' ') << part("Major") << "."
         << part("Minor") << "." << part("Build") << "\n";
    return 0;
  }

  // The stand-in plays the whole cloud: the plug-in is pointed at the
  // endpoint of the login for the service, its token endpoint and its
  // listing, unless the environment already names one.
  Environment PluginEnvironment() {
    // SKYRUN_CLI always carries the host's name; any inherited namespace is removed, since Plugin
    // sets it from the match.
    Environment childEnv = env_;
    childEnv["SKYRUN_CLI"] = name_;
    childEnv.erase("SKYRUN_PLUGIN_NAMESPACE");
    // With an unreadable configuration, or a cloud type other than standin or no endpoint, the
    // plug-in gets the environment without added endpoints.
    if (!config_.Load().empty()) return childEnv;
    const auto& record = config_.record();
    const std::string endpoint = record["APIEndpoint"].get<std::string>();
    if (record["CloudType"].get<std::string>() != "standin" || endpoint.empty()) return childEnv;
    for (const char* name : {"TARN_API_DROM_ENDPOINT", "TARN_PLUGIN_REPO_ENDPOINT",
                             "TARN_PLUGIN_REPO_STAGE_ENDPOINT", "IAM_ENDPOINT"}) {
      // Only variables that are unset or empty are filled, so names from the caller's environment
      // win.
      if (auto it = childEnv.find(name); it == childEnv.end() || it->second.empty()) childEnv[name] = endpoint;
    }
    return childEnv;
  }

  // Asks the plug-in for its metadata; a status to end with when it did not
  // answer, 0 when it did.
  int Metadata(nlohmann::json& metadata) {
    const std::string plugin = FindPlugin(env_, selfExe_);
    // The plug-in must be executable; otherwise the error names the path tried.
    if (access(plugin.c_str(), X_OK) != 0) {
      return Failed(err_, "The plug-in norvane-service was not found at " + plugin +
                              ". Build it, or point SKYRUN_PLUGIN_PATH at it.");
    }
    Captured answer = RunCaptured(plugin, {"SendMetadata"}, PluginEnvironment());
    if (answer.status != 0) {
      // The plug-in's own words first: they say why.
      std::string why = answer.status < 0 ? answer.error : "exit status " + std::to_string(answer.status);
      // The plug-in's error output, trimmed of trailing newlines and spaces, goes before the
      // host's own line.
      std::string told = answer.err;
      while (!told.empty() && (told.back() == '\n' || told.back() == ' ')) told.pop_back();
      return Failed(err_, (told.empty() ? "" : told + "\n") + "The plug-in " + plugin +
                              " did not answer SendMetadata (" + why + ").");
    }
    // When the plug-in answered, its error output is passed on unchanged.
    err_ << answer.err;
    // Parsing without exceptions yields a discarded value for invalid JSON, which the object check
    // below rejects.
    metadata = nlohmann::json::parse(answer.out, nullptr, false);
    if (!metadata.is_object()) {
      return Failed(err_, "The plug-in " + plugin + " sent metadata that is not a JSON object.");
    }
    return 0;
  }

  // Asks the plug-in for its metadata, finds the namespace the words name and
  // starts the plug-in with the rest of them.
  int Plugin(const std::vector<std::string>& words, bool completion) {
    const std::string plugin = FindPlugin(env_, selfExe_);
    if (access(plugin.c_str(), X_OK) != 0) {
      // With no plug-in, completion ends quietly with 0 and a leading flag gets the host's usage
      // error; any other word falls through to Metadata, which reports the missing plug-in.
      if (completion) return 0;
      if (!words.empty() && words[0].rfind("-", 0) == 0) {
        return Failed(err_, "Incorrect usage: unknown flag '" + words[0] + "'. See '" + name_ + " help'.", 2);
      }
    }
    nlohmann::json metadata;
    if (int status = Metadata(metadata); status != 0) return status;
    Environment childEnv = PluginEnvironment();
    // A plug-in that needs a newer host is refused before any namespace is matched.
    if (std::string needed = NeededHostVersion(metadata); !needed.empty()) {
      return Failed(
          err_, "The plug-in " + metadata.value("Name", plugin) + " needs skyrun " + needed + " or later.");
    }

    // The match gives the namespace path and how many of the words it consumed.
    auto match = MatchNamespace(metadata, words);
    if (!match) {
      if (completion) {
        // Candidates are offered only when nothing is typed yet or a single dash word is being
        // typed; deeper unmatched words complete to nothing.
        if (words.empty() || (words.size() == 1 && words[0].rfind('-', 0) == 0)) {
          PrintTopLevelCandidates(metadata, words.empty() ? "" : words[0]);
        }
        return 0;
      }
      if (!words.empty() && words[0].rfind("-", 0) == 0) {
        return Failed(err_, "Incorrect usage: unknown flag '" + words[0] + "'. See '" + name_ + " help'.", 2);
      }
      // A mistyped command word: the help of this level follows.
      Failed(err_, "Incorrect usage: '" + words[0] + "' is not a registered command.");
      out_ << Usage(name_);
      return 2;
    }
    childEnv["SKYRUN_PLUGIN_NAMESPACE"] = match->path;
    // The words the namespace consumed are dropped; the plug-in gets only the rest.
    std::vector<std::string> rest(words.begin() + std::ptrdiff_t(match->words), words.end());
    // For completion the plug-in is told so by a leading SendCompletion word.
    if (completion) rest.insert(rest.begin(), "SendCompletion");
    // Flushed so everything the host printed comes before the plug-in's own output.
    out_.flush();
    std::string error;
    // A negative status means the plug-in could not be started; otherwise its exit status is
    // returned unchanged.
    int status = RunAttached(plugin, rest, childEnv, &error);
    if (status < 0) return Failed(err_, "The plug-in " + plugin + " could not be started: " + error);
    return status;
  }

  // Completion as the host protocol has it: the words typed whole so far,
  // and last the one being typed when it begins with "-". The host answers
  // for its own commands; anything else goes to the plug-in.
  int Complete(const std::vector<std::string>& words) {
    const auto host = words.empty() ? HostCommands().end() : HostCommands().find(words[0]);
    // Empty words, or a first word that is not a host command, go to the plug-in's completion.
    if (host == HostCommands().end()) return Plugin(words, true);
    if (host->first == "plugin") {
      // After a bare "plugin" the only candidate is "list"; later words complete to nothing.
      if (words.size() == 1) out_ << "list\n";
      return 0;
    }
    const std::string& last = words.back();
    // Flags are offered only when a word after the command starts with "-", by prefix: "login --c"
    // gives "--client-id" and "--client-secret".
    if (words.size() > 1 && last.rfind('-', 0) == 0) {
      for (const std::string& flag : host->second) {
        if (flag.rfind(last, 0) == 0) out_ << flag << "\n";
      }
    }
    return 0;
  }

  // The version text when the plug-in needs a newer host than this one, else empty.
  static std::string NeededHostVersion(const nlohmann::json& metadata) {
    // A missing MinCliVersion means no requirement; parts that are missing or not integers count
    // as 0.
    const nlohmann::json minimum = metadata.value("MinCliVersion", nlohmann::json::object());
    if (!minimum.is_object()) return "";
    int needed[3] = {0, 0, 0};
    const char* keys[3] = {"Major", "Minor", "Build"};
    for (int i = 0; i < 3; ++i) {
      if (minimum.contains(keys[i]) && minimum[keys[i]].is_number_integer())
        needed[i] = minimum[keys[i]].get<int>();
    }
    // The first part that differs decides: needed 1.2.0 against a host of 1.1.5 differs at the
    // minor part, 2 > 1, so "1.2.0" is returned; equal versions need nothing.
    for (int i = 0; i < 3; ++i) {
      if (needed[i] != kHostVersion[i]) {
        if (needed[i] < kHostVersion[i]) return "";
        return std::to_string(needed[0]) + "." + std::to_string(needed[1]) + "." + std::to_string(needed[2]);
      }
    }
    return "";
  }

  // The host's words and the plug-in's top namespaces; with a flag being
  // typed, the host's own flags that begin with it.
  void PrintTopLevelCandidates(const nlohmann::json& metadata, const std::string& prefix) {
    std::vector<std::string> candidates;
    // With a flag being typed only the two top-level flags are candidates, and the namespaces are
    // skipped below.
    if (prefix.rfind('-', 0) == 0) {
      candidates = {"--help", "--version"};
    } else {
      for (const auto& [command, flags] : HostCommands()) candidates.push_back(command);
    }
    for (const auto& ns : metadata.value("Namespaces", nlohmann::json::array())) {
      if (prefix.rfind('-', 0) == 0) break;
      std::string name = ns.is_object() ? ns.value("Name", "") : "";
      // Namespace names holding a space are not offered as top-level words.
      if (!name.empty() && name.find(' ') == std::string::npos) candidates.push_back(name);
    }
    std::sort(candidates.begin(), candidates.end());
    // Sorting then unique removes a namespace that shares a host command's name.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (const auto& candidate : candidates) {
      if (candidate.rfind(prefix, 0) == 0) out_ << candidate << "\n";
    }
  }

  static std::string HostName(const Environment& env) {
    auto it = env.find("SKYRUN_CLI");
    // An unset or empty SKYRUN_CLI falls back to "skyrun".
    return it == env.end() || it->second.empty() ? "skyrun" : it->second;
  }

  // Held by reference: the environment passed to RunSkyrun must stay alive while the Skyrun object
  // is used.
  const Environment& env_;
  std::string selfExe_;
  std::ostream& out_;
  std::ostream& err_;
  HostConfig config_;
  std::string name_;
};

}  // namespace

int RunSkyrun(const std::vector<std::string>& args, const Environment& env, const std::string& selfExe,
              std::ostream& out, std::ostream& err) {
  // A fresh Skyrun is built for each call, so configuration state does not carry over between
  // calls.
  return Skyrun(env, selfExe, out, err).Run(args);
}

}  // namespace tools::skyrun
