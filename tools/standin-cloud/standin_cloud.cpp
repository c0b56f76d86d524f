#include "tools/standin-cloud/standin_cloud.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>
#include <ctime>
#include <iostream>
#include <map>

#include "tools/standin-cloud/crypto.h"

namespace tools::standin {
namespace {

using ordered_json = nlohmann::ordered_json;

// The six operations and the method each one takes.
const std::map<std::string, std::string>& OperationMethods() {
  // Built once on first call, and C++ makes that initialisation thread-safe, so concurrent workers
  // can share it. Only these names pass HandleService's 404 check.
  static const std::map<std::string, std::string> methods = {
      {"createConfig", "POST"}, {"getConfigs", "GET"},    {"getConfig", "GET"},
      {"removeConfig", "POST"}, {"modifyConfig", "POST"}, {"discoverAgent", "POST"},
  };
  return methods;
}

// One worker per open connection, up to kMaxWorkers: a kept-alive connection
// holds its worker until the client closes it or the keep-alive runs out, so
// with a fixed pool of a few workers the next client waits that long. A
// worker that is free takes the next connection; a new one starts only when
// none is.
class ConnectionWorkers final : public httplib::TaskQueue {
 public:
  static constexpr std::size_t kMaxWorkers = 256;

  ConnectionWorkers() = default;
  ConnectionWorkers(const ConnectionWorkers&) = delete;
  ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;
  ~ConnectionWorkers() override = default;

  void enqueue(std::function<void()> job) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The job is queued before the check below so that jobs_.size() already counts it.
    jobs_.push_back(std::move(job));
    // A thread starts only when queued jobs outnumber idle workers. With one idle worker and two
    // queued jobs, a thread starts; with two idle and two queued, one worker is woken. Once
    // kMaxWorkers exist, jobs wait for a worker to finish its connection.
    if (idle_ < jobs_.size() && workers_.size() < kMaxWorkers) {
      workers_.emplace_back([this] { Work(); });
    } else {
      wake_.notify_one();
    }
  }

  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the lock so a worker between its predicate check and its wait cannot miss the
      // change.
      stopping_ = true;
    }
    wake_.notify_all();
    // The accept loop has ended, so no worker is added any more.
    for (std::thread& worker : workers_) worker.join();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // idle_ counts the workers blocked in wait, which is the number enqueue compares with the
      // queue length.
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      // Jobs still queued when stopping_ is set are run first, so a worker ends only once the
      // queue is empty.
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // The lock is released while the job runs, so enqueue and the other workers are not held up
      // by a long-lived connection.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Accepts an optional "/global/<segment>/" prefix, then a fixed segment. It captures the
// configuration type as matches[1] and the operation as matches[2].
constexpr const char* kServicePath = R"(/(?:global/[^/]+/)?norvane/([^/]+)/([^/]+))";

// ordered_json keeps the keys in insertion order, and recoveryCLI appears only when it is
// non-empty.
std::string ErrorBody(const std::string& incident, const ServiceError& error) {
  ordered_json body = {{"incidentID", incident},
                       {"code", error.code},
                       {"description", error.description},
                       {"type", error.type}};
  if (!error.recoveryCLI.empty()) body["recoveryCLI"] = error.recoveryCLI;
  return body.dump();
}

void SendError(httplib::Response& res, const std::string& incident, const ServiceError& error) {
  res.status = error.status;
  res.set_content(ErrorBody(incident, error), "application/json");
}

std::string IncidentOf(const httplib::Request& req) {
  // The caller's request ID doubles as the incident ID, so both sides name the same request.
  std::string id = req.get_header_value("X-Request-ID");
  return id.empty() ? NewUUID() : id;
}

// Statuses not listed, 404 included, get "InjectedFault", so callers that need "NotFound" choose
// it themselves.
std::string StatusCode(int status) {
  switch (status) {
    case 408:
      return "RequestTimeout";
    case 429:
      return "TooManyRequests";
    case 500:
      return "InternalError";
    case 502:
      return "BadGateway";
    case 503:
      return "ServiceUnavailable";
    case 504:
      return "GatewayTimeout";
    default:
      return "InjectedFault";
  }
}

// Gives UTC seconds with a "Z" suffix: time 0 becomes 1970-01-01T00:00:00Z. The 32-byte buffer
// fits the 20 characters of any four-digit year.
std::string Rfc3339(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Folds ASCII case, passing bytes as unsigned char so that high bytes never reach tolower as
// negative values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Accepts a bare integer status or an object with an integer "status" and optional string
// "contentType" and "body". For example, 503 yields a JSON error record, while
// {"status":502,"contentType":"text/plain","body":"down"} sends that body as it stands.
std::optional<Fault> FaultFromJson(const nlohmann::json& json) {
  Fault fault;
  if (json.is_number_integer()) {
    fault.status = json.get<int>();
  } else if (json.is_object() && json.contains("status") && json["status"].is_number_integer()) {
    fault.status = json["status"].get<int>();
    // A key present with the wrong type rejects the whole entry rather than being read as empty.
    if (json.contains("contentType") && !json["contentType"].is_string()) return std::nullopt;
    if (json.contains("body") && !json["body"].is_string()) return std::nullopt;
    fault.contentType = json.value("contentType", "");
    fault.body = json.value("body", "");
  } else {
    return std::nullopt;
  }
  // Both forms get the same range check as ParseFaultList, so 99 and 600 are refused.
  if (fault.status < 100 || fault.status > 599) return std::nullopt;
  return fault;
}

// An empty clock means wall-clock seconds. A clock passed in drives both issuing and verifying
// tokens. Without a signing key, a random 32-byte key is made.
StandinCloud::StandinCloud(StandinOptions options, std::function<std::int64_t()> clock)
    : options_(std::move(options)),
      clock_(clock ? std::move(clock) : [] { return std::int64_t(std::time(nullptr)); }),
      signer_(options_.signingKey.empty() ? RandomBytes(32) : options_.signingKey),
      store_(options_.statePath),
      server_(std::make_unique<httplib::Server>()),
      faults_(options_.failNext.begin(), options_.failNext.end()) {}

StandinCloud::~StandinCloud() { Stop(); }

namespace {

// Why a port on 127.0.0.1 cannot be bound, as the system says it.
std::string WhyNotBindable(int port) {
  // The bind is repeated on a throwaway socket only to learn errno, because the server's own bind
  // reports no more than failure.
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return std::strerror(errno);
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const int bound = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // errno is saved before close, which may overwrite it.
  const int err = errno;
  ::close(sock);
  if (bound != 0 && err == EADDRINUSE) return "the port is in use";
  // If this bind succeeds, the port was free a moment later, so only the general message can be
  // given.
  return bound != 0 ? std::strerror(err) : "the port cannot be listened on";
}

}  // namespace

std::string StandinCloud::Bind() {
  // The state file is loaded before any socket is opened, so a bad file stops startup before
  // anything listens.
  if (std::string failure = store_.Load(); !failure.empty()) return failure;
  if (options_.seed) {
    // Seeding runs after loading, so the seeded configurations are added to what the file holds.
    if (std::string failure = store_.Seed(); !failure.empty()) return failure;
  }
  if (options_.tls) {
    auto made = MakeSelfSignedCredentials();
    if (auto* failure = std::get_if<std::string>(&made)) return *failure;
    credentials_ = std::move(std::get<TlsCredentials>(made));
    // The server takes its own references to the certificate and the key.
    server_ = std::make_unique<httplib::SSLServer>(credentials_.certificate.get(), credentials_.key.get());
    // is_valid is false when the server could not be set up with the generated certificate and
    // key.
    if (!server_->is_valid()) return "cannot set up TLS with the generated certificate";
  }
  server_->new_task_queue = [] { return new ConnectionWorkers(); };
  // A command's few requests share a connection; a longer run of them (a
  // test's client) need not reconnect every five.
  server_->set_keep_alive_max_count(1000);
  // One cloud a port: the library's default would let a second server share
  // it (SO_REUSEPORT), and the two would answer a client's requests by turns.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (options_.port == 0) {
    // Port 0 lets the system choose, and bind_to_any_port returns the chosen port, which BaseURL
    // and the issuer use below.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return "cannot listen on 127.0.0.1";
  } else {
    if (!server_->bind_to_port("127.0.0.1", options_.port)) {
      return "cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " + WhyNotBindable(options_.port);
    }
    port_ = options_.port;
  }
  IdentitySettings settings;
  settings.clientId = options_.clientId;
  settings.clientSecret = options_.clientSecret;
  settings.tokenLifetime = options_.tokenLifetime;
  settings.refreshLifetime = options_.refreshLifetime;
  // Built only now because BaseURL needs the bound port.
  settings.issuer = BaseURL() + "/identity";
  // The provider gets the same signer and clock as CheckAuthorization, so the tokens it issues
  // verify on the service routes.
  identity_ = std::make_unique<IdentityProvider>(settings, signer_, clock_);
  // Fixed at bind time and reported as the listing's "updated" value.
  startedAt_ = Rfc3339(std::time_t(clock_()));
  Routes();
  return "";
}

// Blocks the calling thread and serves until Stop is called, which main does from its signal
// thread.
void StandinCloud::Run() { server_->listen_after_bind(); }

void StandinCloud::Stop() { server_->stop(); }

void StandinCloud::QueueFaults(const std::vector<Fault>& faults) {
  std::lock_guard<std::mutex> lock(faultMutex_);
  faults_.insert(faults_.end(), faults.begin(), faults.end());
}

// Faults are served in queue order, one for each service request that gets this far.
std::optional<Fault> StandinCloud::NextFault() {
  std::lock_guard<std::mutex> lock(faultMutex_);
  if (faults_.empty()) return std::nullopt;
  Fault fault = faults_.front();
  faults_.pop_front();
  return fault;
}

void StandinCloud::Routes() {
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    // Counts every request before routing, including those that end in 404, and returning
    // Unhandled lets routing go on as normal.
    ++requestsReceived_;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto service = [this](const httplib::Request& req, httplib::Response& res) { HandleService(req, res); };
  // All five methods go to one handler, so a known operation called with the wrong method gets 405
  // and an Allow header rather than 404.
  server_->Get(kServicePath, service);
  server_->Post(kServicePath, service);
  server_->Put(kServicePath, service);
  server_->Delete(kServicePath, service);
  server_->Patch(kServicePath, service);
  server_->Post("/identity/token",
                [this](const httplib::Request& req, httplib::Response& res) { HandleToken(req, res); });
  server_->Get(R"(/vexa/list/([^/]+))",
               [this](const httplib::Request& req, httplib::Response& res) { HandleListing(req, res); });
  server_->Post("/standin/fail",
                [this](const httplib::Request& req, httplib::Response& res) { HandleFaults(req, res); });
  server_->Get("/standin/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"status":"ok"})", "application/json");
  });
  // Anything else: an error record rather than an empty page.
  server_->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // A handler that has already written an error body keeps it, so only empty replies, such as
    // unmatched paths, get the generic record.
    if (!res.body.empty()) return;
    SendError(res, IncidentOf(req),
              ServiceError{res.status, res.status == 404 ? "NotFound" : StatusCode(res.status),
                           "No resource answers " + req.method + " " + req.path + ".",
                           res.status == 404 ? "NotFound" : "Error", ""});
  });
  if (options_.logRequests) {
    // Method, path and status only: headers and bodies carry tokens and keys.
    server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::cerr << req.method << " " << req.path << " " << res.status << std::endl;
    });
  }
}

std::optional<ServiceError> StandinCloud::CheckAuthorization(const std::string& header,
                                                             nlohmann::json* claims) const {
  const std::string recovery = "Log in again with 'skyrun login' and retry.";
  if (header.empty()) {
    return ServiceError{401, "Unauthorized", "The request has no Authorization header.", "Authentication",
                        recovery};
  }
  // Unlike the token endpoint's check of "Basic ", the scheme word here matches in any case.
  if (!StartsWithNoCase(header, "Bearer ")) {
    return ServiceError{401, "Unauthorized", "The Authorization header does not hold a bearer token.",
                        "Authentication", recovery};
  }
  // 7 is the length of "Bearer ", so the token starts right after it.
  TokenSigner::Verified verified = signer_.Verify(std::string_view(header).substr(7), clock_());
  switch (verified.failure) {
    case TokenSigner::Failure::kNone:
      *claims = std::move(verified.claims);
      return std::nullopt;
    case TokenSigner::Failure::kExpired:
      return ServiceError{401, "TokenExpired", "The IAM token has expired.", "Authentication", recovery};
    case TokenSigner::Failure::kBadSignature:
      return ServiceError{401, "Unauthorized", "The IAM token was not issued by this identity provider.",
                          "Authentication", recovery};
    // Malformed tokens fall through to the return after the switch.
    case TokenSigner::Failure::kMalformed:
      break;
  }
  return ServiceError{401, "Unauthorized", "The IAM token is malformed.", "Authentication", recovery};
}

void StandinCloud::HandleService(const httplib::Request& req, httplib::Response& res) {
  const std::string incident = IncidentOf(req);
  const std::string type = req.matches[1];
  const std::string operation = req.matches[2];
  auto method = OperationMethods().find(operation);
  // Unknown types and operations are refused before a fault is taken, so they do not use up the
  // queue.
  if ((type != "logging" && type != "monitoring") || method == OperationMethods().end()) {
    SendError(res, incident,
              {404, "NotFound", "No resource answers " + req.method + " " + req.path + ".", "NotFound", ""});
    return;
  }
  // A queued fault answers before the token is checked, so it also hits requests that carry no
  // valid token.
  if (auto fault = NextFault()) {
    res.status = fault->status;
    if (fault->contentType.empty()) {
      res.set_content(ErrorBody(incident, {fault->status, StatusCode(fault->status),
                                           "The service could not handle the request.", "Error", ""}),
                      "application/json");
    } else if (fault->body.empty() && fault->contentType.find("html") != std::string::npos) {
      res.set_content("<html><body><h1>" + std::to_string(fault->status) + " " + StatusCode(fault->status) +
                          "</h1></body></html>\n",
                      fault->contentType);
    } else {
      res.set_content(fault->body, fault->contentType);
    }
    return;
  }
  nlohmann::json claims;
  if (auto error = CheckAuthorization(req.get_header_value("Authorization"), &claims)) {
    SendError(res, incident, *error);
    return;
  }
  // The method is checked after authorisation, so a wrong method sent with a bad token still gets
  // 401.
  if (req.method != method->second) {
    res.set_header("Allow", method->second);
    SendError(res, incident,
              {405, "MethodNotAllowed", operation + " accepts " + method->second + " requests only.",
               "BadRequest", ""});
    return;
  }

  Caller caller;
  caller.region = req.get_header_value("X-Region");
  if (claims.contains("account") && claims["account"].is_object()) {
    // The account ID comes from the "account" object's "bss" field, which Issue puts in each token
    // it signs, and a token without it leaves the field empty.
    caller.accountId = claims["account"].value("bss", "");
  }

  ServiceReply reply;
  if (operation == "getConfigs") {
    reply = store_.List(type, req.get_param_value("cluster"));
  } else if (operation == "getConfig") {
    reply = store_.Show(type, req.get_param_value("cluster"), req.get_param_value("instance"));
  } else {
    // With no callback and exceptions off, parse returns a discarded value on bad JSON instead of
    // throwing.
    nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
      SendError(res, incident, {400, "InvalidBody", "The request body is not valid JSON.", "BadRequest", ""});
      return;
    }
    if (operation == "createConfig") {
      reply = store_.Create(type, body, caller);
    } else if (operation == "removeConfig") {
      reply = store_.Remove(type, body);
    } else if (operation == "modifyConfig") {
      reply = store_.Modify(type, body, caller);
    } else {
      reply = store_.Discover(type, body, caller);
    }
  }
  if (reply.error) {
    SendError(res, incident, *reply.error);
    return;
  }
  res.status = reply.status;
  res.set_content(reply.body.dump(), "application/json");
}

void StandinCloud::HandleToken(const httplib::Request& req, httplib::Response& res) {
  std::map<std::string, std::string> form;
  for (const auto& [name, value] : req.params) form[name] = value;  // the last value of a name wins
  TokenReply reply = identity_->Token(form, req.get_header_value("Authorization"));
  res.status = reply.status;
  res.set_content(reply.body.dump(), "application/json");
}

void StandinCloud::HandleListing(const httplib::Request& req, httplib::Response& res) {
  // Only one plug-in name is published, and any other name gets 404.
  if (req.matches[1] != "norvane-service") {
    SendError(res, IncidentOf(req),
              {404, "NotFound", "No plug-in named '" + std::string(req.matches[1]) + "' is published.",
               "NotFound", ""});
    return;
  }
  ordered_json listing = ordered_json::array();
  listing.push_back(
      {{"name", "norvane-service"}, {"version", options_.pluginVersion}, {"updated", startedAt_}});
  res.set_content(listing.dump(), "application/json");
}

void StandinCloud::HandleFaults(const httplib::Request& req, httplib::Response& res) {
  nlohmann::json list = nlohmann::json::parse(req.body, nullptr, false);
  std::vector<Fault> faults;
  bool valid = list.is_array();
  // When the body is not an array, the loop runs over an empty one and valid stays false.
  for (const auto& entry : valid ? list : nlohmann::json::array()) {
    auto fault = FaultFromJson(entry);
    if (!fault) {
      valid = false;
      break;
    }
    faults.push_back(*fault);
  }
  // One bad entry rejects the whole list, and nothing from it is queued.
  if (!valid) {
    SendError(
        res, NewUUID(),
        {400, "InvalidBody",
         "Expected a JSON list of statuses or of objects with \"status\", \"contentType\" and \"body\".",
         "BadRequest", ""});
    return;
  }
  // An empty list is valid and queues nothing, and the reply then just reports the current queue
  // length.
  QueueFaults(faults);
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(faultMutex_);
    // The length is read under a second lock, so it also counts faults queued or taken by other
    // requests in between.
    queued = faults_.size();
  }
  res.set_content(ordered_json{{"queued", queued}}.dump(), "application/json");
}

}  // namespace tools::standin
