// The stand-in of the provider's cloud on 127.0.0.1: the configuration
// service, the identity provider's token endpoint and the plug-in listing.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/standin-cloud/config_store.h"
#include "tools/standin-cloud/identity.h"
#include "tools/standin-cloud/tls.h"
#include "tools/standin-cloud/token_signer.h"

namespace tools::standin {

// A reply forced onto the next service request.
struct Fault {
  int status = 503;
  std::string contentType;  // empty: a JSON error record
  std::string body;         // empty: a generated body of that type
};
// A JSON number, or an object with "status" and optional "contentType" and "body".
std::optional<Fault> FaultFromJson(const nlohmann::json& json);

struct StandinOptions {
  int port = 0;                       // 0: an ephemeral port
  std::string statePath;              // empty: memory only
  bool seed = false;                  // one logging and one monitoring configuration on "demo"
  std::int64_t tokenLifetime = 3600;  // seconds
  std::int64_t refreshLifetime = 30 * 24 * 3600;
  std::string pluginVersion = "1.0.61";
  // The host's client registration the token endpoint checks; both empty:
  // any well-formed Basic pair is accepted.
  std::string clientId = "sr";
  std::string clientSecret = "sr";
  std::string signingKey;  // empty: a random key per start
  std::vector<Fault> failNext;
  bool logRequests = false;  // one line per request on standard error
  bool tls = false;          // HTTPS with a self-signed certificate made at start
  // With tls: where that certificate (PEM) is written at start; empty: nowhere.
  std::string certificateOut;
};

class StandinCloud {
 public:
  explicit StandinCloud(StandinOptions options, std::function<std::int64_t()> clock = nullptr);
  ~StandinCloud();
  StandinCloud(const StandinCloud&) = delete;
  StandinCloud& operator=(const StandinCloud&) = delete;

  // Loads the state and binds 127.0.0.1. Returns an error text, empty on success.
  std::string Bind();
  int port() const { return port_; }
  std::string BaseURL() const {
    return (options_.tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
  }
  // Serves until Stop; call after Bind.
  void Run();
  bool running() const { return server_->is_running(); }
  void Stop();

  // In HTTPS mode, the certificate the server presents (PEM); empty otherwise.
  const std::string& CertificatePem() const { return credentials_.certificatePem; }
  // Requests that reached the routes, over any scheme.
  std::size_t RequestsReceived() const { return requestsReceived_; }
  // See IdentityProvider; none before Bind.
  std::optional<std::string> AccessTokenIdIssuedWith(const std::string& refreshToken) const {
    if (!identity_) return std::nullopt;
    return identity_->AccessTokenIdIssuedWith(refreshToken);
  }

  void QueueFaults(const std::vector<Fault>& faults);

 private:
  void Routes();
  void HandleService(const httplib::Request& req, httplib::Response& res);
  void HandleToken(const httplib::Request& req, httplib::Response& res);
  void HandleListing(const httplib::Request& req, httplib::Response& res);
  void HandleFaults(const httplib::Request& req, httplib::Response& res);
  std::optional<Fault> NextFault();
  std::optional<ServiceError> CheckAuthorization(const std::string& header, nlohmann::json* claims) const;

  StandinOptions options_;
  std::function<std::int64_t()> clock_;
  TokenSigner signer_;
  ConfigStore store_;
  std::unique_ptr<IdentityProvider> identity_;
  TlsCredentials credentials_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::atomic<std::size_t> requestsReceived_{0};
  std::string startedAt_;
  std::mutex faultMutex_;
  std::deque<Fault> faults_;
};

}  // namespace tools::standin
