// A transport that answers every request with one scripted reply, for the
// fuzz targets of reply decoding. Include only from *_fuzz.cpp files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/rest/client.h"
#include "sdk/rest/http.h"

namespace nv::fuzz {

// A reply read from a fuzz input: one byte picks the status and whether the
// body breaks off, one the chunk size, the rest is the body.
struct ScriptedReply {
  int status = 200;
  std::size_t chunk = 1;
  bool broken = false;
  std::string body;

  static ScriptedReply From(std::string_view input) {
    static constexpr int kStatuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 500, 503, 302, 199};
    ScriptedReply reply;
    if (!input.empty()) {
      const auto b = static_cast<unsigned char>(input[0]);
      reply.status = kStatuses[(b & 0x7F) % std::size(kStatuses)];
      reply.broken = (b & 0x80) != 0;
      input.remove_prefix(1);
    }
    if (!input.empty()) {
      reply.chunk = static_cast<unsigned char>(input[0]) % 64 + 1;
      input.remove_prefix(1);
    }
    reply.body = std::string(input);
    return reply;
  }
};

class ScriptedTransport final : public sdk::rest::RoundTripper {
 public:
  explicit ScriptedTransport(ScriptedReply reply) : reply_(std::move(reply)) {}

  sdk::rest::Reply Send(const sdk::rest::HTTPRequest& request, sdk::rest::ResponseHandler& handler) override {
    sdk::rest::Response response;
    response.StatusCode = reply_.status;
    response.Status = std::to_string(reply_.status) + " Scripted";
    response.Proto = "HTTP/1.1";
    response.Header.Set("Content-Type", "application/json");
    response.Method = request.Method;
    response.URL = request.URL;
    handler.OnResponse(response);
    std::string_view body = reply_.body;
    while (!body.empty() && !handler.Satisfied()) {
      const std::size_t n = std::min(reply_.chunk, body.size());
      if (!handler.OnBody(body.substr(0, n))) break;
      body.remove_prefix(n);
    }
    if (reply_.broken && !handler.Satisfied()) handler.OnBodyError(sdk::Error::New("connection reset by peer"));
    return sdk::rest::Reply{response, {}};
  }

 private:
  ScriptedReply reply_;
};

// A client whose every request gets the scripted reply.
inline sdk::rest::Client ScriptedClient(const ScriptedReply& reply) {
  sdk::rest::Client client;
  client.HTTPClient = std::make_shared<ScriptedTransport>(reply);
  return client;
}

}  // namespace nv::fuzz
