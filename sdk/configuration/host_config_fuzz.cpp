// Fuzz target: decoding the host configuration file ("config.json") into its
// record, and the repository over such a file as the plug-in uses it.
// Properties: a file that decodes encodes again, and that encoding decodes to
// the same encoding; whatever the file holds, the repository's reads and
// writes end without a crash and a full write leaves a file that decodes,
// also when a value written is a text of any bytes (a command-line value).
#include <cstddef>
#include <cstdint>

#include "fuzz/config_file.h"
#include "fuzz/support.h"

namespace {

using nv::fuzz::CheckWritten;
namespace cfg = sdk::configuration;

constexpr const char* kFile = "the host configuration";

void ThroughRepository(std::string_view bytes) {
  std::optional<std::string> saved;
  auto repo = nv::fuzz::RepositoryOver(nv::fuzz::ConfigFile::kHost, bytes, &saved);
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

  // A token write (the pair of a refresh) keeps every other member as read.
  repo->ReplaceIAMTokens(repo->IAMRefreshToken(), repo->IAMToken() + "x", repo->IAMRefreshToken() + "x");
  CheckWritten(saved, kFile, "a token write left a file that does not decode");
  // A full write.
  if (!repo->PluginRepos().empty()) repo->UnsetPluginRepo(repo->PluginRepos().front().Name);
  repo->SetLocale(std::string(bytes.substr(0, 64)));
  CheckWritten<cfg::VexaConfigData>(saved, kFile, "a full write left a file that does not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = nv::fuzz::Text(data, size);
  nv::fuzz::CheckRoundTrip<sdk::configuration::VexaConfigData>(bytes, kFile);
  ThroughRepository(bytes);
  return 0;
}
