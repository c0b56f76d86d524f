/*
 * Finds the newest published plug-in version and prints an update notice when it is newer than the
 * running one. CheckPluginVersion asks GetLatestPluginVersion, which returns the version cached in
 * the plug-in config while its check time is under six hours old, and otherwise reads the
 * environment's repository listing. Only after a newer version is found does
 * MessagePrintedRecently decide, and record, whether a notice may be shown. A successful read
 * stores the version and check time and clears the informed time, so a fresh read can announce
 * again.
 */
#include "plugin/resources/update_check.h"

#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include "plugin/i18n/plugin_texts.h"
#include "plugin/settings/settings.h"
#include "sdk/configuration/timestamp.h"
#include "sdk/format/split.h"
#include "sdk/format/text.h"
#include "sdk/rest/client.h"
#include "sdk/rest/curl_client.h"
#include "sdk/rest/user_info.h"
#include "sdk/terminal/colors.h"
#include "sdk/trace/trace.h"

namespace plugin::resources {
namespace {

using sdk::configuration::Timestamp;
using sdk::plugin::VersionType;

// The six-hour window serves both the cached version and the production and staging notices.
constexpr std::int64_t kCacheSeconds = 21600;        // 6 hours
constexpr std::int64_t kUserMessageSeconds = 43200;  // 12 hours
constexpr std::chrono::seconds kRepositoryTimeLimit{3};
constexpr const char* kListingPath = "/vexa/list/norvane-service";

struct Repository {
  std::string url;
  std::string versionKey;
  std::string checkedKey;
  std::string informedKey;
  std::string word;  // "prod" or "stage"
};

// Any environment other than production, user messages included, gets the staging repository and
// keys.
Repository RepositoryFor(sdk::plugin::PluginContext& context, int environment) {
  sdk::plugin::PluginConfig& store = context.GetPluginConfig();
  if (environment == kProductionEnvironment) {
    return {settings::GetConfigWithDefault("plugin-repo-endpoint", "https://plugins.tamsor.example", store) +
                kListingPath,
            "latest-prod-version", "latest-prod-version-checked", "latest-prod-version-informed", "prod"};
  }
  return {settings::GetConfigWithDefault("plugin-repo-stage-endpoint", "https://plugins.stage.tamsor.example",
                                         store) +
              kListingPath,
          "latest-stage-version", "latest-stage-version-checked", "latest-stage-version-informed", "stage"};
}

// An absent key reads as the empty string, which callers treat as never set.
std::string Setting(sdk::plugin::PluginContext& context, const std::string& key) {
  return settings::GetConfigWithDefault(key, "", context.GetPluginConfig());
}

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whole seconds and the local offset, "Z" for UTC.
std::string NowText() { return Timestamp::FromUnixLocal(NowSeconds()).FormatRFC3339().value_or(""); }

// Seconds from an RFC 3339 time to now, truncated; none when it does not parse.
std::optional<std::int64_t> SecondsSince(const std::string& text) {
  std::optional<Timestamp> then = Timestamp::ParseRFC3339(text);
  if (!then) return std::nullopt;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::int64_t nowNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  // With now at 100.2 s and then at 99.5 s, seconds is 1 and nanos is -0.3e9, so the result drops
  // to 0. A time in the future gives a negative age, which falls below every window.
  std::int64_t seconds = nowNanos / 1000000000 - then->UnixSeconds();
  std::int64_t nanos = nowNanos % 1000000000 - then->Nanoseconds();
  // Whole seconds of the difference, truncated toward zero.
  if (seconds > 0 && nanos < 0) --seconds;
  if (seconds < 0 && nanos > 0) ++seconds;
  return seconds;
}

// True only when latest is strictly greater, comparing major, then minor, then build. Equal
// versions, and the 0.0.0 of a failed read, give no notice for a current version with non-negative
// parts.
bool Newer(const VersionType& current, const VersionType& latest) {
  if (current.Major != latest.Major) return current.Major < latest.Major;
  if (current.Minor != latest.Minor) return current.Minor < latest.Minor;
  return current.Build < latest.Build;
}

struct ListingEntry {
  std::string version;
  std::string updated;
};

// Rejects an entry that is not a JSON object with an error naming the kind found; otherwise reads
// its version and updated fields.
sdk::Error FromJSON(const nlohmann::json& value, ListingEntry& entry) {
  if (!value.is_object()) return sdk::Errorf("json: cannot unmarshal %s into a listing entry", sdk::json::JSONKind(value));
  return sdk::json::JSONObject(value, "ListingEntry").Field("version", entry.version).Field("updated", entry.updated).Done();
}

// Used only for the trace, e.g. [{1.0.61 x} {1.0.62 y}].
std::string ListingText(const std::vector<ListingEntry>& entries) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += " ";
    text += "{" + entries[i].version + " " + entries[i].updated + "}";
  }
  return text + "]";
}

VersionType ReadRepository(sdk::plugin::PluginContext& context, const Repository& repository) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  // The limit stays on the shared client for the rest of the process.
  sdk::rest::DefaultHTTPClient()->SetTimeout(kRepositoryTimeLimit);
  sdk::rest::Client client = sdk::rest::NewClient();
  trace.Printf("calling plugin list endpoint: %s", sdk::rest::HideUserInfo(repository.url, {repository.url}));
  std::vector<ListingEntry> entries;
  sdk::rest::Into<std::vector<ListingEntry>> target(entries);
  sdk::rest::Reply reply = client.Do(sdk::rest::GetRequest(repository.url), &target, nullptr);
  // Any transport, status or decode failure yields 0.0.0 and leaves the stored keys untouched.
  if (reply.error) return {};
  trace.Printf("located nv versions: %s", ListingText(entries));
  if (entries.empty()) return {};
  // The last entry is taken as the latest, whatever the versions of earlier ones.
  auto parsed = GetVersion(entries.back().version);
  if (!parsed.ok()) return {};
  sdk::plugin::PluginConfig& store = context.GetPluginConfig();
  // A failed write only costs another read next time.
  (void)store.Set(repository.versionKey, entries.back().version);
  (void)store.Set(repository.checkedKey, NowText());
  (void)store.Set(repository.informedKey, "");
  return *parsed;
}

}  // namespace

sdk::Result<VersionType> GetVersion(const std::string& text) {
  const std::vector<std::string_view> parts = sdk::Split(text, '.');
  if (parts.size() != 3) return sdk::Error::New("could not parse version string");
  // A part that is no decimal integer, or none a version number can hold, is 0.
  int numbers[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::int64_t value = sdk::ParseDecimal(parts[i]).value_or(0);
    if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
      numbers[i] = static_cast<int>(value);
    }
  }
  return VersionType{numbers[0], numbers[1], numbers[2]};
}

VersionType GetLatestPluginVersion(sdk::plugin::PluginContext& context, int environment) {
  sdk::trace::Printer& trace = sdk::trace::Logger();
  Repository repository = RepositoryFor(context, environment);
  std::string cached = Setting(context, repository.versionKey);
  std::string checked = Setting(context, repository.checkedKey);
  // The cache is used only when both keys are set, the check time parses, its age is under six
  // hours and the cached text parses. Any other case falls through to a read.
  if (!cached.empty() && !checked.empty()) {
    trace.Printf("Located cached latest version: %s @ %s", cached, checked);
    if (std::optional<std::int64_t> age = SecondsSince(checked)) {
      trace.Printf("Last cache check %s.  Threshold is %s", std::to_string(*age), std::to_string(kCacheSeconds));
      if (*age < kCacheSeconds) {
        trace.Printf("Cache is still valid, returning value: %s", cached);
        if (auto version = GetVersion(cached); version.ok()) return *version;
      }
    }
  }
  VersionType latest = ReadRepository(context, repository);
  trace.Printf("latest %s version is %s", repository.word, latest.String());
  return latest;
}

// Within the window it answers true and writes nothing. Otherwise, including an empty or
// unparsable time, it stores the current time and answers false, so a false answer already counts
// the notice as shown.
bool MessagePrintedRecently(sdk::plugin::PluginContext& context, int kind) {
  std::string key = kind == kProductionEnvironment ? "latest-prod-version-informed"
                    : kind == kUserMessages        ? "user-messages-printed-at"
                                                   : "latest-stage-version-informed";
  std::int64_t window = kind == kUserMessages ? kUserMessageSeconds : kCacheSeconds;
  std::string printed = Setting(context, key);
  if (!printed.empty()) {
    if (std::optional<std::int64_t> age = SecondsSince(printed); age && *age < window) return true;
  }
  (void)context.GetPluginConfig().Set(key, NowText());
  return false;
}

void CheckPluginVersion(sdk::plugin::PluginContext& context, sdk::terminal::UI& ui, const VersionType& current) {
  bool prod = settings::IsProd(context);
  int environment = prod ? kProductionEnvironment : kStagingEnvironment;
  VersionType latest = GetLatestPluginVersion(context, environment);
  // The short-circuit matters: the informed time is recorded only once a newer version is known,
  // so an unchanged version never starts a quiet period.
  if (!Newer(current, latest) || MessagePrintedRecently(context, environment)) return;
  std::string command = prod ? "skyrun plugin update nv" : "skyrun plugin update nv -r stage";
  std::string notice = plugin::i18n::T("Plugin version {{.Version}} is now available. To update run: {{.Command}}",
                                       {{"Version", sdk::terminal::EntityNameColor(latest.String())},
                                        {"Command", sdk::terminal::CommandColor(command)}});
  ui.Say("\n" + notice + "\n");
}

}  // namespace plugin::resources
