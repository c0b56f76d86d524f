// The HTTP client over libcurl: standard certificate verification against
// the system's trust store or the one SSL_CERT_FILE and SSL_CERT_DIR name,
// proxies from the environment (http_proxy, https_proxy, all_proxy,
// no_proxy) with the proxy's answer to CONNECT never taken for the
// service's, redirects followed (within the request's scheme, host and port
// only, for a client that keeps to its origin or a request that carries
// credentials; a redirect elsewhere is a failure that names it), and one
// connection pool reused by every request sent through the same client.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "sdk/rest/http.h"

namespace sdk::rest {

// Time limits of a client; a zero duration means no limit.
struct TransportOptions {
  using Duration = std::chrono::milliseconds;
  Duration ConnectTimeout{0};  // TCP connect and TLS handshake together
  Duration KeepAlive{0};       // TCP keep-alive probe interval; 0 leaves 15 s
  Duration ResponseHeaderTimeout{0};
  // Once the head has arrived, the longest wait for the next piece of the
  // body: a slow body is read to its end, one that stops coming is not.
  Duration BodyStallTimeout{0};
  Duration ExpectContinueTimeout{0};
  Duration IdleConnTimeout{0};
  long MaxIdleConns = 100;
  // Every request follows redirects only within its origin, whatever it
  // carries: what goes to the service or the identity provider, a key in
  // a body included, is meant for that server alone.
  bool SameOriginRedirects = false;

  // Every limit set to the same number of seconds; below zero is none,
  // above what libcurl takes (about 24 days) is that.
  static TransportOptions Uniform(std::chrono::seconds limit);
};

class CurlHTTPClient final : public RoundTripper {
 public:
  explicit CurlHTTPClient(TransportOptions options = {});
  ~CurlHTTPClient() override;
  CurlHTTPClient(const CurlHTTPClient&) = delete;
  CurlHTTPClient& operator=(const CurlHTTPClient&) = delete;

  // One request at a time per client; concurrent callers wait their turn.
  Reply Send(const HTTPRequest& request, ResponseHandler& handler) override;

  // Bounds a whole exchange, reading the body included; zero removes it.
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout.count(); }
  std::chrono::milliseconds Timeout() const { return std::chrono::milliseconds(timeout_.load()); }

  const TransportOptions& Options() const { return options_; }
  // Closes every connection kept for reuse.
  void CloseIdleConnections();

 private:
  struct Handles;

  TransportOptions options_;
  std::atomic<long long> timeout_{0};
  std::mutex mutex_;
  std::unique_ptr<Handles> handles_;
};

// The process-wide client that callers share when they bring none.
std::shared_ptr<CurlHTTPClient> DefaultHTTPClient();

}  // namespace sdk::rest
