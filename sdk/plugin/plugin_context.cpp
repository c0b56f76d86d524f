/*
 * Builds the context a plug-in receives from the host's configuration reader, the Cloud Foundry
 * record, the process environment and the plug-in's own store. HostContext passes most getters to
 * the shared ReadWriter. For trace and colour, a non-empty environment value wins over the record.
 * The CLI name and command namespace come from the environment alone. CFView does the same for the
 * Cloud Foundry record, and CF() hands it out by reference. Both token refreshes send the stored
 * refresh token to an injected refresher, then have the record replace the pair only over that
 * token.
 */
#include "sdk/plugin/plugin_context.h"

#include <mutex>
#include <utility>

#include "sdk/authentication/errors.h"
#include "sdk/configuration/paths.h"
#include "sdk/plugin/cf_context.h"
#include "sdk/plugin/config_notices.h"
#include "sdk/plugin/context_factory.h"
#include "sdk/plugin/env.h"
#include "sdk/plugin/plugin_store.h"
#include "sdk/plugin/version.h"

namespace sdk::plugin {
namespace {

using configuration::Environment;
using configuration::ReadWriter;

// The token a refresh leaves stored. When the file changed while the refresh
// was in flight, its own token stands: a newer login, or another process's
// refresh of the same one; none means the user logged out.
Result<std::string> Stored(const configuration::StoredTokens& stored) {
  if (!stored.written && stored.token.empty()) {
    return Error::New("the user logged out while the token was being refreshed");
  }
  return stored.token;
}

// The older name is read only when the current one is unset or empty. In the tests, an empty
// SKYRUN_TRACE beside ZEPHRA_TRACE=zephra gives "zephra". A null older name means there is no
// fallback.
std::string FromEnvironment(const Environment& env, const Env& setting) {
  std::string value = env.Getenv(setting.current);
  if (value.empty() && setting.older != nullptr) value = env.Getenv(setting.older);
  return value;
}

// The CFConfig is held by reference, so the object returned by rw_->CFConfig() must outlive this
// view.
class CFView final : public CFContext {
 public:
  CFView(configuration::CFConfig& cf, TokenRefresher refresh) : cf_(cf), refresh_(std::move(refresh)) {}

  std::string APIEndpoint() override { return cf_.APIEndpoint(); }
  std::string APIVersion() override { return cf_.APIVersion(); }
  configuration::OrganizationFields CurrentOrganization() override { return cf_.CurrentOrganization(); }
  configuration::SpaceFields CurrentSpace() override { return cf_.CurrentSpace(); }
  std::string DopplerEndpoint() override { return cf_.DopplerEndpoint(); }
  bool HasAPIEndpoint() override { return cf_.HasAPIEndpoint(); }
  bool HasTargetedOrganization() override { return cf_.HasTargetedOrganization(); }
  bool HasTargetedSpace() override { return cf_.HasTargetedSpace(); }
  bool IsLoggedIn() override { return cf_.IsLoggedIn(); }
  std::string UAAEndpoint() override { return cf_.UAAEndpoint(); }
  std::string UAARefreshToken() override { return cf_.UAARefreshToken(); }
  std::string UAAToken() override { return cf_.UAAToken(); }
  std::string UserEmail() override { return cf_.UserEmail(); }
  std::string UserGUID() override { return cf_.UserGUID(); }
  std::string Username() override { return cf_.Username(); }

  // Fails before calling the refresher when no API endpoint is set. The refresh token is read once
  // into sent, which goes both to the refresher and to ReplaceUAATokens, so the new pair lands
  // only over that token. Type and access token are joined by a space: "bearer" and "uaa-access"
  // give "bearer uaa-access".
  Result<std::string> RefreshUAAToken() override {
    if (cf_.APIEndpoint().empty()) return Error::New("CloudFoundry API endpoint is not set");
    const std::string sent = cf_.UAARefreshToken();
    Result<authentication::TokenPair> pair = refresh_(cf_.AuthenticationEndpoint(), sent);
    if (!pair.ok()) return pair.error();
    return Stored(cf_.ReplaceUAATokens(sent, pair->TokenType + " " + pair->AccessToken, pair->RefreshToken));
  }

 private:
  configuration::CFConfig& cf_;
  TokenRefresher refresh_;
};

// Members are initialised in declaration order, and the constructor relies on it. rw_ precedes
// cf_, which reads rw_->CFConfig(). store_ precedes pluginPath_, so the store path is joined from
// the parameter before it is moved.
class HostContext final : public PluginContext {
 public:
  // A null board is replaced by a private one, so TakeNotices always has a board to drain. env is
  // kept by reference and must outlive the context.
  HostContext(std::string pluginPath, std::shared_ptr<ReadWriter> rw, const Environment& env,
              TokenRefreshers refreshers, std::shared_ptr<NoticeBoard> board)
      : board_(board ? std::move(board) : std::make_shared<NoticeBoard>()),
        rw_(std::move(rw)),
        cf_(rw_->CFConfig(), std::move(refreshers.uaa)),
        // Only the update check writes the store, and it prints nothing of
        // its own: a file set aside there is told about after it.
        store_(configuration::JoinPath(pluginPath, "config.json"),
               [this](const configuration::MovedAside& moved) {
                 board_->Add(MovedAsideNotice(moved));
               }),
        pluginPath_(std::move(pluginPath)),
        env_(env),
        refreshIAM_(std::move(refreshers.iam)) {}

  // Hosts older than 0.1.1 kept the API endpoint only in the Cloud Foundry file.
  std::string APIEndpoint() override {
    // In the tests, "0.1.1", "0.4.0", "1" and "0.10.0" read the host record. "0.1", "0.1.0", an
    // empty or absent version and "x.y" use the Cloud Foundry target.
    return CompareVersion(rw_->SDKVersion(), "0.1.1") >= 0 ? rw_->APIEndpoint() : cf_.APIEndpoint();
  }
  CFContext& CF() override { return cf_; }
  std::string CFEEEnvID() override { return rw_->CFEEEnvID(); }
  std::string CLIName() override { return FromEnvironment(env_, EnvCLIName); }
  std::string CloudName() override { return rw_->CloudName(); }
  std::string CloudType() override { return rw_->CloudType(); }
  std::string ColorEnabled() override { return Overridden(rw_->ColorEnabled(), EnvColor); }
  std::string CommandNamespace() override { return FromEnvironment(env_, EnvPluginNamespace); }
  std::string ConsoleEndpoint() override { return rw_->ConsoleEndpoint(); }
  configuration::Account CurrentAccount() override { return rw_->CurrentAccount(); }
  configuration::Region CurrentRegion() override { return rw_->CurrentRegion(); }
  configuration::ResourceGroup CurrentResourceGroup() override { return rw_->CurrentResourceGroup(); }
  std::int64_t HTTPTimeout() override { return rw_->HTTPTimeout(); }
  // Uses APIEndpoint, so the version rule applies: SDKVersion "0.1" with no Cloud Foundry target
  // gives false even when the host record has an endpoint.
  bool HasAPIEndpoint() override { return !APIEndpoint().empty(); }
  bool HasTargetedAccount() override { return rw_->HasTargetedAccount(); }
  bool HasTargetedCF() override { return rw_->HasTargetedCF(); }
  bool HasTargetedCFEE() override { return rw_->HasTargetedCFEE(); }
  bool HasTargetedPublicCF() override { return rw_->HasTargetedPublicCF(); }
  bool HasTargetedRegion() override { return rw_->HasTargetedRegion(); }
  bool HasTargetedResourceGroup() override { return rw_->HasTargetedResourceGroup(); }
  std::string IAMEndpoint() override { return rw_->IAMEndpoint(); }
  std::string IAMRefreshToken() override { return rw_->IAMRefreshToken(); }
  std::string IAMToken() override { return rw_->IAMToken(); }
  std::string QuorlAccountID() override { return rw_->QuorlAccountID(); }
  bool IsLoggedIn() override { return rw_->IsLoggedIn(); }
  bool IsLoggedInWithServiceID() override { return rw_->IsLoggedInWithServiceID(); }
  bool IsSSLDisabled() override { return rw_->IsSSLDisabled(); }
  std::string Locale() override { return rw_->Locale(); }
  PluginConfig& GetPluginConfig() override { return store_; }
  std::string PluginDirectory() override { return pluginPath_; }
  std::string Trace() override { return Overridden(rw_->Trace(), EnvTrace); }
  std::string UserEmail() override { return rw_->UserEmail(); }
  // The record keeps the opposite flag, so a missing key reads as enabled.
  bool VersionCheckEnabled() override { return !rw_->CheckCLIVersionDisabled(); }
  std::vector<std::string> TakeNotices() override {
    return board_->Take();
  }

  // IAM_ENDPOINT wins over the record's endpoint. With neither, the refresh fails before the
  // refresher is called. A refresher error is returned as is and nothing is written.
  Result<std::string> RefreshIAMToken() override {
    std::string endpoint = env_.Getenv("IAM_ENDPOINT");
    if (endpoint.empty()) endpoint = rw_->IAMEndpoint();
    if (endpoint.empty()) return Error::Make<authentication::EndpointNotSetError>();
    const std::string sent = rw_->IAMRefreshToken();
    Result<authentication::TokenPair> pair = refreshIAM_(endpoint, sent);
    if (!pair.ok()) return pair.error();
    return Stored(rw_->ReplaceIAMTokens(sent, pair->TokenType + " " + pair->AccessToken, pair->RefreshToken));
  }

 private:
  // The record is read first (and so loaded) even when the environment wins.
  std::string Overridden(const std::string& fromRecord, const Env& setting) {
    // An empty environment value, unset or set to "", leaves the record's value.
    std::string fromEnv = FromEnvironment(env_, setting);
    return fromEnv.empty() ? fromRecord : fromEnv;
  }

  std::shared_ptr<NoticeBoard> board_;
  std::shared_ptr<ReadWriter> rw_;
  CFView cf_;
  PluginStore store_;
  std::string pluginPath_;
  const Environment& env_;
  TokenRefresher refreshIAM_;
};

}  // namespace

std::shared_ptr<PluginContext> CreatePluginContext(std::string pluginPath, std::shared_ptr<ReadWriter> readWriter,
                                                   const Environment& env, TokenRefreshers refreshers,
                                                   std::shared_ptr<NoticeBoard> board) {
  return std::make_shared<HostContext>(std::move(pluginPath), std::move(readWriter), env, std::move(refreshers),
                                       std::move(board));
}

std::shared_ptr<PluginContext> InitPluginContext(const std::string& pluginName) {
  // A process may build more than one context: what is wrong with the host
  // file is told by the one that runs the command, and so once.
  auto board = std::make_shared<NoticeBoard>();
  const Environment& env = configuration::ProcessEnvironment();
  // The error callback runs when the configuration is first read, not during this call; the tests
  // see it as a FatalError from the first getter. A host file set aside goes straight to stderr,
  // while warnings queue on board.
  auto readWriter = configuration::NewCoreConfig(
      [](const Error& err) { Fatal("configuration error: " + err.Message()); }, env, MovedAsideOnStderr,
      WarnTo(env, [board](const std::string& notice) { board->Add(notice); }));
  return CreatePluginContext(configuration::PluginDir(pluginName), std::move(readWriter), env, {}, board);
}

}  // namespace sdk::plugin
