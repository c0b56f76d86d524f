// Fuzz target: decoding the Cloud Foundry configuration file
// (".cf/config.json") into its record, and the repository's Cloud Foundry
// view over such a file. Properties as for the host file: a file that decodes
// encodes again and that encoding is stable; reads and writes end without a
// crash; a full write leaves a file that decodes.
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
  cfg::CFConfigData record;
  const sdk::Error decoded = record.Unmarshal(bytes);
  sdk::Result<std::string> text = record.Marshal();
  if (decoded) return;
  Check(text.ok(), "a decoded Cloud Foundry configuration does not encode");
  Check(record.raw.Marshal().ok(), "the raw members of a decoded Cloud Foundry configuration do not encode");
  cfg::CFConfigData again;
  Check(!again.Unmarshal(text.value()), "an encoded Cloud Foundry configuration does not decode");
  sdk::Result<std::string> second = again.Marshal();
  Check(second.ok() && second.value() == text.value(), "the Cloud Foundry configuration's encoding is not stable");
  Check(!record.PrepareFullWrite(), "a decoded Cloud Foundry configuration cannot be prepared for a full write");
}

void ThroughRepository(std::string_view bytes) {
  std::optional<std::string> saved;
  auto repo = cfg::NewCoreConfigFromPersistor(std::make_unique<MemoryPersistor>(std::string(bytes), &saved),
                                              std::make_unique<MemoryPersistor>(std::nullopt),
                                              [](const sdk::Error&) {});
  cfg::CFConfig& cf = repo->CFConfig();
  (void)cf.APIEndpoint();
  (void)cf.APIVersion();
  (void)cf.AuthenticationEndpoint();
  (void)cf.DopplerEndpoint();
  (void)cf.LoggregatorEndpoint();
  (void)cf.UAAEndpoint();
  (void)cf.RoutingAPIEndpoint();
  (void)cf.SSHOAuthClient();
  (void)cf.MinCFCLIVersion();
  (void)cf.MinRecommendedCFCLIVersion();
  (void)cf.UAARefreshToken();
  (void)cf.LoginAt().FormatRFC3339();
  (void)cf.CurrentOrganization();
  (void)cf.CurrentSpace();
  (void)cf.HasAPIEndpoint();
  (void)cf.HasTargetedOrganization();
  (void)cf.HasTargetedSpace();
  (void)cf.IsLoggedIn();
  (void)cf.UserEmail();
  (void)cf.UserGUID();
  (void)cf.Username();
  (void)repo->HasTargetedCF();
  (void)repo->UserEmail();

  // A token write keeps every other member as read.
  cf.SetUAAToken(cf.UAAToken() + "x");
  if (saved) Check(cfg::RawData().Unmarshal(*saved).ok(), "a token write left a file that does not decode");
  // Full writes.
  cf.SetOrganization(cf.CurrentOrganization());
  if (saved) Check(cfg::CFConfigData().Unmarshal(*saved).ok(), "a full write left a file that does not decode");
  cf.ClearSession();
  if (saved) Check(cfg::CFConfigData().Unmarshal(*saved).ok(), "a full write left a file that does not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = nv::fuzz::Text(data, size);
  RoundTrip(bytes);
  ThroughRepository(bytes);
  return 0;
}
