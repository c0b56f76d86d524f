#include "sdk/rest/curl_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "sdk/format/text.h"
#include "sdk/rest/url.h"
#include "sdk/rest/user_info.h"

namespace sdk::rest {
namespace {

using Clock = std::chrono::steady_clock;

// Every libcurl function this client calls, bound by name when it is opened.
#define NV_CURL_FUNCTIONS(X) \
  X(global_init)             \
  X(easy_init)               \
  X(easy_cleanup)            \
  X(easy_reset)              \
  X(easy_setopt)             \
  X(easy_getinfo)            \
  X(easy_strerror)           \
  X(multi_init)              \
  X(multi_cleanup)           \
  X(multi_setopt)            \
  X(multi_add_handle)        \
  X(multi_remove_handle)     \
  X(multi_perform)           \
  X(multi_poll)              \
  X(multi_info_read)         \
  X(multi_strerror)          \
  X(slist_append)            \
  X(slist_free_all)

// libcurl is opened when the first client is made, not when the process
// starts: with the thirty-odd libraries it needs it costs more to load than
// everything else a run does, and most runs (metadata, help, usage errors,
// update checks answered from the cache) send no request.
struct CurlLibrary {
  std::string error;  // why it could not be opened; empty once it is
// A declarator takes no parentheses: gcc warns about them.
#define NV_CURL_MEMBER(name) decltype(&::curl_##name) name;  // NOLINT(bugprone-macro-parentheses)
  NV_CURL_FUNCTIONS(NV_CURL_MEMBER)
#undef NV_CURL_MEMBER
};

CurlLibrary OpenCurl() {
  CurlLibrary lib{};
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    lib.error = why ? why : "libcurl.so.4 cannot be opened";
    return lib;
  }
  bool bound = true;
#define NV_CURL_BIND(name)                                                         \
  lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, "curl_" #name)); \
  bound = bound && lib.name != nullptr;
  NV_CURL_FUNCTIONS(NV_CURL_BIND)
#undef NV_CURL_BIND
  if (!bound) {
    lib = CurlLibrary{};
    lib.error = "libcurl.so.4 lacks a function this client uses";
    return lib;
  }
  // libcurl's global set-up, done once, on first use.
  lib.global_init(CURL_GLOBAL_DEFAULT);
  return lib;
}

const CurlLibrary& Curl() {
  static const CurlLibrary lib = OpenCurl();
  return lib;
}

// libcurl takes longs, none above INT_MAX.
long ToLong(long long value) { return static_cast<long>(std::clamp<long long>(value, 0, INT_MAX)); }

// The longest limit kept: libcurl takes no more, and a longer one would
// overflow once counted in the steady clock's ticks.
constexpr std::chrono::milliseconds kLongestLimit{INT_MAX};

long SecondsAtLeastOne(std::chrono::milliseconds limit) { return std::max(1L, ToLong(limit.count() / 1000)); }

// The trust store: the system's, or the file and directory the platform's
// TLS tools are pointed at by SSL_CERT_FILE and SSL_CERT_DIR.
void SetTrust(CURL* easy) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
    Curl().easy_setopt(easy, CURLOPT_CAINFO, file);
    Curl().easy_setopt(easy, CURLOPT_PROXY_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
    Curl().easy_setopt(easy, CURLOPT_CAPATH, dir);
    Curl().easy_setopt(easy, CURLOPT_PROXY_CAPATH, dir);
  }
}

// libcurl drops its Authorization and Cookie headers when a redirect leaves
// the origin, but forwards every other header, so a refresh token in an
// X-Auth header would follow a redirect anywhere, to plain HTTP included.
bool CarriesCredentials(const Header& header) {
  for (const auto& [name, values] : header) {
    if (values.empty() || values.front().empty()) continue;
    std::string lower = AsciiLower(name);
    if (lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" ||
        lower.rfind("x-auth", 0) == 0) {
      return true;
    }
  }
  return false;
}

// "scheme://host:port" in lower case, the scheme's port filled in.
std::string Origin(const URL& url) {
  std::string scheme = AsciiLower(url.Scheme);
  std::string host = AsciiLower(url.Host);
  std::string port;
  std::size_t colon = host.rfind(':');
  if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
  return scheme + "://" + host + ":" + port;
}

// Where a redirect from url to location leads: nullopt when it stays on
// url's scheme, host and port, else the target as the user may read it.
std::optional<std::string> LeavesOrigin(const std::string& url, const std::string& location) {
  Result<URL> from = ParseURL(url);
  Result<URL> to = ParseURL(location);
  if (!from.ok() || !to.ok()) return HideUserInfo(location, {location});
  if (to->Scheme.empty() && !to->HasAuthority) return std::nullopt;  // a path on the same server
  URL target = to.value();
  if (target.Scheme.empty()) target.Scheme = from->Scheme;  // "//host/path"
  if (Origin(from.value()) == Origin(target)) return std::nullopt;
  return HideUserInfo(target.String(), {location});
}

// The most bytes one response head may take, its lines together; libcurl
// refuses a single line past 100 KiB itself.
constexpr std::size_t kMaxHeadBytes = std::size_t{256} * 1024;

// The state of one exchange, shared with libcurl's callbacks.
struct Transfer {
  Transfer(const HTTPRequest& request, ResponseHandler& handler, bool sameOriginRedirects)
      : request(request),
        handler(handler),
        keepOrigin(sameOriginRedirects || CarriesCredentials(request.Header)) {}

  const HTTPRequest& request;
  ResponseHandler& handler;
  // Redirects are followed only within the origin; one that leads elsewhere
  // ends the exchange, and refusedRedirect names where it pointed.
  bool keepOrigin;
  std::string refusedRedirect;
  // The size of the head being read, and whether it passed kMaxHeadBytes.
  std::size_t headBytes = 0;
  bool headTooLarge = false;

  Error readError;  // of a stream body

  // The head being read; reset by every status line.
  Response head;
  bool blockComplete = false;
  bool delivered = false;
  bool handlerStopped = false;

  // The wait for response headers starts when the request (body included)
  // has been handed to the connection.
  bool awaitingHead = false;
  Clock::time_point lastWrite{};
  curl_off_t uploaded = 0;
  // The wait for more of the body starts with the head and each piece.
  Clock::time_point lastBody{};

  void Deliver() {
    if (delivered) return;
    delivered = true;
    lastBody = Clock::now();
    handler.OnResponse(head);
  }
};

void ParseStatusLine(std::string_view line, Response& head) {
  head = Response();
  std::string text(TrimBlanks(line, " \t\r\n"));
  std::size_t sp = text.find(' ');
  head.Proto = text.substr(0, sp);
  if (sp == std::string::npos) return;
  head.Status = std::string(TrimBlanks(std::string_view(text).substr(sp + 1), " \t\r\n"));
  std::string_view code = std::string_view(head.Status).substr(0, head.Status.find(' '));
  unsigned status = 0;
  auto [end, failure] = std::from_chars(code.data(), code.data() + code.size(), status);
  bool valid = failure == std::errc() && end == code.data() + code.size() && status <= 99999;
  head.StatusCode = valid ? static_cast<int>(status) : 0;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  if (t->delivered) return n;  // trailers
  // Every head is held until it is whole; one past the limit ends the
  // exchange rather than the memory.
  t->headBytes += n;
  if (t->headBytes > kMaxHeadBytes) {
    t->headTooLarge = true;
    return 0;
  }
  if (line.substr(0, 5) == "HTTP/") {
    ParseStatusLine(line, t->head);
    t->blockComplete = false;
    t->headBytes = n;
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    t->blockComplete = true;
    if (t->head.StatusCode >= 200) {
      t->awaitingHead = false;
      bool redirect = t->head.StatusCode >= 300 && t->head.StatusCode < 400 && t->head.Header.Has("Location");
      if (redirect && t->keepOrigin) {
        if (auto elsewhere = LeavesOrigin(t->request.URL, t->head.Header.Get("Location"))) {
          t->refusedRedirect = std::move(*elsewhere);
          return 0;  // ends the transfer before libcurl follows
        }
      }
      if (!redirect) t->Deliver();  // a redirect is followed, not answered
    }
    return n;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  t->head.Header.Add(std::string(TrimBlanks(line.substr(0, colon), " \t\r\n")),
                     std::string(TrimBlanks(line.substr(colon + 1), " \t\r\n")));
  return n;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  t->Deliver();
  t->lastBody = Clock::now();
  if (!t->handler.OnBody(std::string_view(data, n))) {
    t->handlerStopped = true;
    return 0;  // ends the transfer
  }
  return n;
}

// A stream body, read while sending; a held one goes to libcurl whole.
std::size_t OnRead(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  auto read = t->request.BodyStream->Read(buffer, size * count);
  if (!read.ok()) {
    t->readError = read.error();
    return CURL_READFUNC_ABORT;
  }
  return *read;
}

int OnPrereq(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  t->awaitingHead = true;
  t->lastWrite = Clock::now();
  t->uploaded = 0;
  return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (ulnow != t->uploaded) {
    t->uploaded = ulnow;
    t->lastWrite = Clock::now();
  }
  return 0;
}

// The transfer's own options: callbacks, protocols, trust, redirects and
// time limits.
void SetTransferOptions(CURL* easy, const TransportOptions& options, long long overall, Transfer& transfer,
                        char* errorBuffer) {
  Curl().easy_setopt(easy, CURLOPT_URL, transfer.request.URL.c_str());
  Curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Curl().easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  // A proxy's answer to CONNECT is the proxy's, not the service's: only the
  // service's heads reach the header callback. A refused tunnel fails the
  // transfer like a refused connection.
  Curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  SetTrust(easy);
  Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  Curl().easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // A zero limit of ours means "none", which libcurl has no value for: the
  // largest it accepts stands in.
  long connect = options.ConnectTimeout.count() > 0 ? ToLong(options.ConnectTimeout.count()) : long{INT_MAX};
  Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect);
  Curl().easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  long keepAlive = options.KeepAlive.count() > 0 ? SecondsAtLeastOne(options.KeepAlive) : 15L;
  Curl().easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, keepAlive);
  Curl().easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, keepAlive);
  Curl().easy_setopt(easy, CURLOPT_EXPECT_100_TIMEOUT_MS, ToLong(options.ExpectContinueTimeout.count()));
  Curl().easy_setopt(
      easy, CURLOPT_MAXAGE_CONN,
      options.IdleConnTimeout.count() > 0 ? SecondsAtLeastOne(options.IdleConnTimeout) : long{INT_MAX});
  Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, ToLong(overall));

  Curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  Curl().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  Curl().easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnPrereq);
  Curl().easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
  Curl().easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  Curl().easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
}

void SetMethodAndBody(CURL* easy, Transfer& transfer) {
  const HTTPRequest& request = transfer.request;
  bool hasBody = request.Body.has_value() || request.BodyStream != nullptr;
  const std::string& method = request.Method;
  if (hasBody || method == "POST" || method == "PUT" || method == "PATCH") {
    Curl().easy_setopt(easy, CURLOPT_POST, 1L);
    if (request.Body || !request.BodyStream) {
      // Not copied: the body outlives the transfer. A redirect that keeps the
      // method sends it again.
      Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.Body ? request.Body->size() : 0));
      Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, request.Body ? request.Body->data() : "");
    } else {
      Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
      Curl().easy_setopt(easy, CURLOPT_READFUNCTION, OnRead);
      Curl().easy_setopt(easy, CURLOPT_READDATA, &transfer);
    }
    if (method != "POST") Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    Curl().easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    Curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (method != "GET") Curl().easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

struct FreeHeaderLines {
  void operator()(curl_slist* list) const { Curl().slist_free_all(list); }
};
using HeaderLines = std::unique_ptr<curl_slist, FreeHeaderLines>;

// The request's header lines as libcurl takes them. "Name;" is libcurl's way
// to send an empty value; Expect and Accept are sent only when the caller
// asks for them.
HeaderLines HeaderLinesOf(const Header& header) {
  curl_slist* list = nullptr;
  auto append = [&list](const std::string& line) {
    if (curl_slist* next = Curl().slist_append(list, line.c_str())) list = next;
  };
  for (const auto& [name, values] : header) {
    for (const std::string& value : values) {
      std::string line = name;
      // libcurl leaves out a header line whose value is only blanks; such a
      // value goes as an empty one, which is what a server reads from it anyway.
      if (sdk::IsBlank(value, " \t\v\f")) {
        line += ';';
      } else {
        line += ": ";
        line += value;
      }
      append(line);
    }
  }
  if (!header.Values("Expect")) append("Expect:");
  if (!header.Values("Accept")) append("Accept:");
  return HeaderLines(list);
}

// How the wait for one transfer ended.
struct PollOutcome {
  CURLcode result = CURLE_OK;
  bool done = false;  // libcurl finished the transfer, with result
  bool headerTimedOut = false;
  bool bodyStalled = false;
  std::string multiError;
};

// Drives the transfer until libcurl finishes it or one of three limits of
// ours ends it: the wait for the head, a body that stops coming, and the
// short grace for a body the handler no longer wants.
PollOutcome Poll(CURLM* multi, CURL* easy, const TransportOptions& options, Transfer& transfer) {
  PollOutcome outcome;
  if (CURLMcode rc = Curl().multi_add_handle(multi, easy); rc != CURLM_OK) {
    outcome.multiError = Curl().multi_strerror(rc);
    return outcome;
  }
  bool graceUsed = false;
  while (true) {
    int running = 0;
    if (CURLMcode rc = Curl().multi_perform(multi, &running); rc != CURLM_OK) {
      outcome.multiError = Curl().multi_strerror(rc);
      break;
    }
    int queued = 0;
    while (CURLMsg* message = Curl().multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        outcome.result = message->data.result;
        outcome.done = true;
      }
    }
    if (outcome.done) break;
    // The rest of the body is not wanted. A short grace lets a body that is
    // already on its way finish, so the connection can be reused; after it
    // the transfer stops rather than wait on the server.
    int waitMs = 1000;
    if (transfer.delivered && transfer.handler.Satisfied()) {
      if (graceUsed) break;
      graceUsed = true;
      waitMs = 250;
    }
    // Shortens the wait to what is left of a limit counted from since;
    // false once nothing is left.
    auto within = [&waitMs](std::chrono::milliseconds limit, Clock::time_point since) {
      auto left = std::min(limit, kLongestLimit) - (Clock::now() - since);
      if (left <= Clock::duration::zero()) return false;
      auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      waitMs = static_cast<int>(std::min<long long>(waitMs, leftMs));
      return true;
    };
    if (options.ResponseHeaderTimeout.count() > 0 && transfer.awaitingHead &&
        !within(options.ResponseHeaderTimeout, transfer.lastWrite)) {
      outcome.headerTimedOut = true;
      break;
    }
    if (options.BodyStallTimeout.count() > 0 && transfer.delivered && !transfer.handler.Satisfied() &&
        !within(options.BodyStallTimeout, transfer.lastBody)) {
      outcome.bodyStalled = true;
      break;
    }
    Curl().multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }
  Curl().multi_remove_handle(multi, easy);
  return outcome;
}

// The response as it ended: the URL and method after any redirect.
Response Finished(CURL* easy, const HTTPRequest& request, Response response) {
  char* url = nullptr;
  if (Curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) response.URL = url;
  char* effectiveMethod = nullptr;
  if (Curl().easy_getinfo(easy, CURLINFO_EFFECTIVE_METHOD, &effectiveMethod) == CURLE_OK && effectiveMethod) {
    response.Method = effectiveMethod;
  }
  if (response.URL.empty()) response.URL = request.URL;
  if (response.Method.empty()) response.Method = request.Method;
  return response;
}

// Why a transfer that libcurl ended with an error failed before its head
// arrived, in the words the layers above match on.
struct FailureCause {
  std::string text;
  bool clientLayer = false;
};

FailureCause ClassifyFailure(CURL* easy, const HTTPRequest& request, CURLcode result,
                             const std::string& cause, bool overallExceeded) {
  long tunnelStatus = 0;
  Curl().easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
  if (tunnelStatus != 0 && (tunnelStatus < 200 || tunnelStatus > 299)) {
    return {"proxy refused the connection: " + cause};
  }
  if (result == CURLE_OPERATION_TIMEDOUT) {
    // libcurl counts the handshake into its connect time and reports no
    // connect time while the handshake is under way; a local port tells that
    // the TCP connection stood.
    long localPort = 0;
    curl_off_t handshaken = 0;
    Curl().easy_getinfo(easy, CURLINFO_LOCAL_PORT, &localPort);
    Curl().easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &handshaken);
    bool tls = request.URL.rfind("https:", 0) == 0;
    if (overallExceeded) return {"request canceled (client timeout exceeded): " + cause, true};
    if (tls && localPort > 0 && handshaken == 0) return {"TLS handshake timeout", true};
    return {cause};
  }
  if (result == CURLE_SEND_ERROR) return {"HTTP/1.x transport connection broken: " + cause, true};
  if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_CONNECT_ERROR) {
    // Behind a proxy that speaks TLS libcurl words a refused proxy
    // certificate as it words a refused server certificate. The proxy's
    // result stays non-zero unless its handshake was verified.
    long proxyVerify = 0;
    Curl().easy_getinfo(easy, CURLINFO_PROXY_SSL_VERIFYRESULT, &proxyVerify);
    bool verification = result == CURLE_PEER_FAILED_VERIFICATION;
    if (proxyVerify != 0) {
      return {(verification ? "proxy certificate refused: " : "TLS handshake with the proxy failed: ") +
              cause};
    }
    // A server that answers a handshake with something else (plain HTTP, as
    // a rule) never got as far as a certificate.
    if (!verification && cause.find("wrong version number") != std::string::npos) {
      return {"server did not answer TLS: " + cause};
    }
    // Inside an open tunnel libcurl may word a refused server certificate as
    // a broken handshake; the result of the check it keeps tells.
    long serverVerify = 0;
    Curl().easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &serverVerify);
    if (verification || serverVerify != 0) return {"server certificate refused: " + cause};
    if (tunnelStatus != 0) return {"TLS handshake with the server failed: " + cause};
  }
  return {cause};
}

// A multi handle holds the pool of connections kept for reuse.
CURLM* NewPool(long maxIdle) {
  CURLM* multi = Curl().multi_init();
  if (multi) Curl().multi_setopt(multi, CURLMOPT_MAXCONNECTS, maxIdle);
  return multi;
}

}  // namespace

TransportOptions TransportOptions::Uniform(std::chrono::seconds limit) {
  TransportOptions options;
  // No limit below zero; none above what libcurl takes, where the product
  // in milliseconds would also overflow for the largest settings.
  constexpr auto longest = std::chrono::duration_cast<std::chrono::seconds>(kLongestLimit);
  auto ms = std::chrono::duration_cast<Duration>(std::clamp(limit, std::chrono::seconds(0), longest));
  options.ConnectTimeout = ms;
  options.KeepAlive = ms;
  options.ResponseHeaderTimeout = ms;
  options.BodyStallTimeout = ms;
  options.ExpectContinueTimeout = ms;
  options.IdleConnTimeout = ms;
  return options;
}

struct CurlHTTPClient::Handles {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  ~Handles() {
    if (easy) Curl().easy_cleanup(easy);
    if (multi) Curl().multi_cleanup(multi);
  }
};

CurlHTTPClient::CurlHTTPClient(TransportOptions options)
    : options_(options), handles_(std::make_unique<Handles>()) {
  if (!Curl().error.empty()) return;  // Send reports it
  handles_->multi = NewPool(options_.MaxIdleConns);
  handles_->easy = Curl().easy_init();
}

CurlHTTPClient::~CurlHTTPClient() = default;

void CurlHTTPClient::CloseIdleConnections() {
  std::lock_guard lock(mutex_);
  if (!Curl().error.empty()) return;
  // A fresh pool starts empty.
  if (handles_->multi) Curl().multi_cleanup(handles_->multi);
  handles_->multi = NewPool(options_.MaxIdleConns);
}

Reply CurlHTTPClient::Send(const HTTPRequest& request, ResponseHandler& handler) {
  std::lock_guard lock(mutex_);
  // libcurl's texts may quote a proxy URL whole, password included. The
  // proxy settings are read only when a request fails.
  auto fail = [&](const std::string& cause, bool clientLayer = false, bool persistent = false) {
    std::vector<std::string> known = ProxyURLsFromEnvironment();
    known.push_back(request.URL);
    return Reply{std::nullopt,
                 Error::Make<TransportError>(request.Method, HideUserInfo(request.URL, {request.URL}),
                                             HideUserInfo(cause, known), clientLayer, persistent)};
  };
  if (!Curl().error.empty()) return fail("cannot load libcurl: " + Curl().error);
  if (!handles_->multi || !handles_->easy) return fail("cannot create an HTTP handle");
  if (Error err = CheckHeaderFields(request.Header)) return fail(err.Message());

  CURL* easy = handles_->easy;
  Curl().easy_reset(easy);
  Transfer transfer(request, handler, options_.SameOriginRedirects);
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  long long overall = timeout_.load();
  SetTransferOptions(easy, options_, overall, transfer, errorBuffer);
  SetMethodAndBody(easy, transfer);
  HeaderLines headers = HeaderLinesOf(request.Header);
  Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  Clock::time_point started = Clock::now();
  PollOutcome outcome = Poll(handles_->multi, easy, options_, transfer);

  if (!outcome.multiError.empty()) return fail(outcome.multiError);
  if (outcome.headerTimedOut) return fail("timeout awaiting response headers", true);
  if (outcome.bodyStalled) {
    handler.OnBodyError(Error::New("timeout awaiting more of the response body"));
    return Reply{Finished(easy, request, transfer.head), {}};
  }
  if (!outcome.done) return Reply{Finished(easy, request, transfer.head), {}};  // stopped early on purpose
  CURLcode result = outcome.result;
  // libcurl words a header line past its own limit as running out of memory.
  if (transfer.headTooLarge || (result == CURLE_OUT_OF_MEMORY && !transfer.delivered)) {
    return fail("the reply's header is too large", false, true);
  }
  if (!transfer.refusedRedirect.empty()) {
    return fail(
        "redirect to " + transfer.refusedRedirect + " refused: it leaves the server the request was sent to",
        false, true);
  }
  if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.handlerStopped)) {
    if (!transfer.delivered && transfer.blockComplete) transfer.Deliver();
    if (!transfer.delivered) return fail("server closed the connection without a response");
    return Reply{Finished(easy, request, transfer.head), {}};
  }
  if (transfer.readError) return fail(transfer.readError.Message());
  std::string cause =
      HideUserInfo(errorBuffer[0] != '\0' ? std::string(errorBuffer) : Curl().easy_strerror(result),
                   ProxyURLsFromEnvironment());
  // Once the head is in, the overall limit is the only one of libcurl's
  // that can run out; before, it is the one that ran out when that much time
  // has passed (libcurl's clock may count a little ahead of this one).
  bool overallExceeded = result == CURLE_OPERATION_TIMEDOUT && overall > 0 &&
                         (transfer.delivered || Clock::now() - started + std::chrono::milliseconds(50) >=
                                                    std::chrono::milliseconds(overall));
  if (transfer.delivered) {
    if (overallExceeded) cause = "client timeout exceeded while reading the response body";
    handler.OnBodyError(Error::New(cause));
    return Reply{Finished(easy, request, transfer.head), {}};
  }
  FailureCause failure = ClassifyFailure(easy, request, result, cause, overallExceeded);
  return fail(failure.text, failure.clientLayer);
}

std::shared_ptr<CurlHTTPClient> DefaultHTTPClient() {
  // Built on first use and kept to the end of the process.
  static auto* client = new std::shared_ptr<CurlHTTPClient>([] {
    TransportOptions options;
    options.ConnectTimeout = std::chrono::seconds(30);
    options.KeepAlive = std::chrono::seconds(30);
    options.ExpectContinueTimeout = std::chrono::seconds(1);
    options.IdleConnTimeout = std::chrono::seconds(90);
    return std::make_shared<CurlHTTPClient>(options);
  }());
  return *client;
}

}  // namespace sdk::rest
