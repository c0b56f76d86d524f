// Fuzz target: decoding the Cloud Foundry configuration file
// (".cf/config.json") into its record, and the repository's Cloud Foundry
// view over such a file. Properties as for the host file: a file that decodes
// encodes again and that encoding is stable; reads and writes end without a
// crash; a full write leaves a file that decodes.
#include <cstddef>
#include <cstdint>

#include "fuzz/config_file.h"
#include "fuzz/support.h"

namespace {

using nv::fuzz::CheckWritten;
namespace cfg = sdk::configuration;

constexpr const char* kFile = "the Cloud Foundry configuration";

void ThroughRepository(std::string_view bytes) {
  std::optional<std::string> saved;
  auto repo = nv::fuzz::RepositoryOver(nv::fuzz::ConfigFile::kCloudFoundry, bytes, &saved);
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

  // A token write (the pair of a refresh) keeps every other member as read.
  cf.ReplaceUAATokens(cf.UAARefreshToken(), cf.UAAToken() + "x", cf.UAARefreshToken() + "x");
  CheckWritten(saved, kFile, "a token write left a file that does not decode");
  // Full writes.
  cf.SetOrganization(cf.CurrentOrganization());
  CheckWritten<cfg::CFConfigData>(saved, kFile, "a full write left a file that does not decode");
  cf.ClearSession();
  CheckWritten<cfg::CFConfigData>(saved, kFile, "a full write left a file that does not decode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = nv::fuzz::Text(data, size);
  nv::fuzz::CheckRoundTrip<sdk::configuration::CFConfigData>(bytes, kFile);
  ThroughRepository(bytes);
  return 0;
}
