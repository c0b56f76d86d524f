// Test-only servers on 127.0.0.1 with an ephemeral port: a scripted HTTP
// server that records every request, and a raw TCP server for replies no
// well-behaved server would send; and in-memory bodies to send and receive.
// Include only from *_test.cpp files.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sdk/rest/io.h"

namespace sdk::rest::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  int remotePort = 0;

  // The first value of a header, names compared without case; "<absent>"
  // when it was not sent.
  std::string Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return "<absent>";
  }
  std::vector<std::string> HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& [key, value] : headers) names.push_back(key);
    return names;
  }
};

struct ScriptedReply {
  ScriptedReply(int status = 200, std::string body = "", std::string contentType = "application/json",
                std::vector<std::pair<std::string, std::string>> headers = {})
      : status(status),
        body(std::move(body)),
        contentType(std::move(contentType)),
        headers(std::move(headers)) {}

  int status;
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
};

class TestServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  TestServer() {
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      Handle(request, response);
    };
    const std::string any = ".*";
    server_.Get(any, handle);
    server_.Post(any, handle);
    server_.Put(any, handle);
    server_.Patch(any, handle);
    server_.Delete(any, handle);
    server_.Options(any, handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TestServer() {
    server_.stop();
    thread_.join();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

  // Replies are used in order; the last one repeats.
  void Script(std::vector<ScriptedReply> replies) {
    std::lock_guard lock(mutex_);
    replies_.assign(replies.begin(), replies.end());
  }
  void Reply(ScriptedReply reply) { Script({std::move(reply)}); }
  // A handler of one's own replaces the script.
  void Handle(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Handle(const httplib::Request& request, httplib::Response& response) {
    Handler handler;
    ScriptedReply reply;
    {
      std::lock_guard lock(mutex_);
      RecordedRequest recorded{request.method, request.target, request.body, {}, request.remote_port};
      for (const auto& [key, value] : request.headers) {
        // The server adds these itself.
        if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
          continue;
        recorded.headers.emplace_back(key, value);
      }
      requests_.push_back(std::move(recorded));
      handler = handler_;
      if (!replies_.empty()) {
        reply = replies_.front();
        if (replies_.size() > 1) replies_.pop_front();
      }
    }
    if (handler) {
      handler(request, response);
      return;
    }
    response.status = reply.status;
    for (const auto& [key, value] : reply.headers) response.set_header(key, value);
    response.set_content(reply.body, reply.contentType);
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::deque<ScriptedReply> replies_;
  Handler handler_;
  std::vector<RecordedRequest> requests_;
};

// Accepts connections one after another and hands each to the script, which
// owns the socket until it returns. The script should return soon after
// Stopping() turns true.
class RawServer {
 public:
  using Script = std::function<void(int fd, RawServer& server)>;

  explicit RawServer(Script script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~RawServer() {
    stopping_ = true;
    thread_.join();
    close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool Stopping() const { return stopping_; }
  int Connections() const { return connections_; }

  // Reads until the end of the request head (and a Content-Length body).
  static std::string ReadRequest(int fd) {
    std::string data;
    char buffer[4096];
    while (true) {
      std::size_t end = data.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        std::size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(data.substr(at + 16));
        if (data.size() >= end + 4 + length) return data;
      }
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return data;
      data.append(buffer, static_cast<std::size_t>(n));
    }
  }
  static void Write(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Keeps the connection open without answering until the peer closes it,
  // the server stops or the given time passes. Returns the time held.
  std::chrono::milliseconds Hold(int fd, std::chrono::milliseconds limit = std::chrono::minutes(1)) const {
    auto start = std::chrono::steady_clock::now();
    char buffer[4096];
    while (!stopping_ && std::chrono::steady_clock::now() - start < limit) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0) break;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
  // Connects to 127.0.0.1:upstreamPort and copies bytes both ways until
  // either side closes or the server stops; fromClient, when given, sees
  // every piece the client sends before it is passed on.
  void Relay(int client, int upstreamPort,
             const std::function<void(const char*, std::size_t)>& fromClient = {}) const {
    int upstream = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(upstreamPort));
    if (connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(upstream);
      return;
    }
    char buffer[16384];
    bool open = true;
    while (open && !stopping_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (poll(fds, 2, 20) <= 0) continue;
      for (int k = 0; k < 2 && open; ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = recv(fds[k].fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          open = false;
          break;
        }
        if (k == 0 && fromClient) fromClient(buffer, static_cast<std::size_t>(n));
        Write(k == 0 ? upstream : client, std::string(buffer, static_cast<std::size_t>(n)));
      }
    }
    close(upstream);
  }

 private:
  void Loop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      script_(fd, *this);
      close(fd);
    }
  }

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace sdk::rest::testing

namespace sdk::rest {

class StringReader final : public Reader {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  Result<std::size_t> Read(char* buffer, std::size_t size) override {
    std::size_t n = std::min(size, data_.size() - offset_);
    data_.copy(buffer, n, offset_);
    offset_ += n;
    return n;
  }

 private:
  std::string data_;
  std::size_t offset_ = 0;
};

}  // namespace sdk::rest
