// Fuzz target: decoding the host configuration file ("config.json") into its
// record, and the repository over such a file as the plug-in uses it.
// Properties: a file that decodes encodes again, and that encoding decodes to
// the same encoding; whatever the file holds, the repository's reads and
// writes end without a crash and a full write leaves a file that decodes,
// also when a value written is a text of any bytes (a command-line value).
#include <cstddef>
#include <cstdint>

#include "fuzz/memory_persistor.h"
#include "fuzz/support.h"
#include "sdk/configuration/config_data.h"
#include "sdk/configuration/repository.h"

namespace {

using nv::fuzz::Check;
using nv::fuzz::MemoryPersistor;
namespace cfg = sdk::configuration;

void RoundTrip(std::string_view bytes) {
  cfg::VexaConfigData record;
  const sdk::Error decoded = record.Unmarshal(bytes);
  // A partly decoded record is still a record the host may write.
  sdk::Result<std::string> text = record.Marshal();
  if (decoded) return;
  Check(text.ok(), "a decoded host configuration does not encode");
  Check(record.raw.Marshal().ok(), "the raw members of a decoded host configuration do not encode");
  cfg::VexaConfigData again;
  Check(!again.Unmarshal(text.value()), "an encoded host configuration does not decode");
  sdk::Result<std::string> second = again.Marshal();
  Check(second.ok() && second.value() == text.value(), "the host configuration's encoding is not stable");
  Check(!record.PrepareFullWrite(), "a decoded host configuration cannot be prepared for a full write");
}

void ThroughRepository(std::string_view bytes) {
  std::optional<std::string> saved;
  auto repo = cfg::NewCoreConfigFromPersistor(std::make_unique<MemoryPersistor>(std::nullopt),
                                              std::make_unique<MemoryPersistor>(std::string(bytes), &saved),
                                              [](const sdk::Error&) {});
  (void)repo->APIEndpoint();
  (void)repo->ConsoleEndpoint();
  (void)repo->CloudName();
  (void)repo->CloudType();
  (void)repo->IAMEndpoint();
  (void)repo->IAMRefreshToken();
  (void)repo->CFEEEnvID();
  (void)repo->LoginAt().FormatRFC3339();
  (void)repo->Locale();
  (void)repo->Trace();
  (void)repo->ColorEnabled();
  (void)repo->HTTPTimeout();
  (void)repo->CLIInfoEndpoint();
  (void)repo->CheckCLIVersionDisabled();
  (void)repo->UsageStatsDisabled();
  (void)repo->SDKVersion();
  (void)repo->UpdateCheckInterval();
  (void)repo->UpdateRetryCheckInterval();
  (void)repo->UpdateNotificationInterval();
  (void)repo->IsSSLDisabled();
  (void)repo->CurrentAccount();
  (void)repo->CurrentResourceGroup();
  (void)repo->CurrentRegion();
  (void)repo->HasAPIEndpoint();
  (void)repo->HasTargetedAccount();
  (void)repo->HasTargetedRegion();
  (void)repo->HasTargetedResourceGroup();
  (void)repo->HasTargetedCF();
  (void)repo->HasTargetedCFEE();
  (void)repo->HasTargetedPublicCF();
  (void)repo->IsLoggedIn();
  (void)repo->IsLoggedInWithServiceID();
  (void)repo->UserEmail();
  (void)repo->UserDisplayText();
  (void)repo->IAMID();
  (void)repo->QuorlAccountID();
  for (const cfg::PluginRepo& r : repo->PluginRepos()) {
    (void)repo->PluginRepo(r.Name);
    (void)repo->PluginRepo(r.URL);
  }

  // A token write keeps every other member as read.
  repo->SetIAMToken(repo->IAMToken() + "x");
  if (saved) Check(cfg::RawData().Unmarshal(*saved).ok(), "a token write left a file that does not decode");
  // A full write.
  if (!repo->PluginRepos().empty()) repo->UnsetPluginRepo(repo->PluginRepos().front().Name);
  repo->SetLocale(std::string(bytes.substr(0, 64)));
  if (saved) Check(cfg::VexaConfigData().Unmarshal(*saved).ok(), "a full write left a file that does not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = nv::fuzz::Text(data, size);
  RoundTrip(bytes);
  ThroughRepository(bytes);
  return 0;
}
