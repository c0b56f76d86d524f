#include "sdk/rest/client.h"

#include <optional>

#include "sdk/rest/curl_client.h"
#include "sdk/rest/json_scan.h"

namespace sdk::rest {
namespace {

// The Content-Length of a response, when it is a plain decimal number.
std::optional<std::size_t> ContentLength(const Header& header) {
  const std::string text = header.Get("Content-Length");
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length;
}

Error TooLarge(std::size_t limit) { return Errorf("response body exceeds the limit of %d bytes", limit); }

// Routes the body of the final response: an error body is read whole (up to
// the cap), a success body to the sink or up to the end of its first JSON
// value, or not at all.
class BodyHandler final : public ResponseHandler {
 public:
  BodyHandler(JSONTarget* result, Writer* sink, std::size_t limit)
      : result_(result), sink_(sink), limit_(limit) {}

  void OnResponse(const Response& response) override {
    if (response.StatusCode < 200 || response.StatusCode > 299) {
      mode_ = Mode::kErrorBody;
    } else if (sink_ != nullptr) {
      mode_ = Mode::kSink;
    } else if (result_ != nullptr) {
      mode_ = Mode::kFirstValue;
    } else {
      mode_ = Mode::kNone;
    }
    if (mode_ == Mode::kErrorBody || mode_ == Mode::kFirstValue) {
      std::optional<std::size_t> length = ContentLength(response.Header);
      if (length && *length > limit_) {
        // Announced beyond the cap: nothing of it is read.
        error_ = TooLarge(limit_);
        tooLarge_ = true;
        refused_ = true;
      } else if (length) {
        // One buffer of the announced size, not a chain of ever larger copies.
        body_.reserve(*length);
      }
    }
  }

  bool OnBody(std::string_view chunk) override {
    if (refused_) return false;
    if (mode_ == Mode::kFirstValue && start_.size() < kBodyStartBytes) {
      start_.append(chunk.substr(0, kBodyStartBytes - start_.size()));
    }
    switch (mode_) {
      case Mode::kNone:
        return true;
      case Mode::kSink:
        if (Error err = sink_->Write(chunk)) {
          error_ = err;
          return false;
        }
        return true;
      case Mode::kErrorBody:
        return Append(chunk);
      case Mode::kFirstValue:
        if (scanner_.Complete()) return true;
        return Append(chunk.substr(0, scanner_.Feed(chunk)));
    }
    return true;
  }

  void OnBodyError(Error error) override {
    if (!error_) error_ = error;
  }

  bool Satisfied() const override {
    return refused_ || mode_ == Mode::kNone || (mode_ == Mode::kFirstValue && scanner_.Complete());
  }

  // The body as read, and the error that stopped the read (none when the body
  // or the first value was read completely).
  const std::string& body() const { return body_; }
  Error error() const {
    if (mode_ == Mode::kFirstValue && scanner_.Complete() && !tooLarge_) return {};
    return error_;
  }
  const FirstValueScanner& scanner() const { return scanner_; }
  bool tooLarge() const { return tooLarge_; }
  // The first bytes of a success body as they came, whatever they are.
  const std::string& start() const { return start_; }

 private:
  enum class Mode { kNone, kSink, kErrorBody, kFirstValue };

  bool Append(std::string_view chunk) {
    if (body_.size() + chunk.size() > limit_) {
      error_ = TooLarge(limit_);
      tooLarge_ = true;
      return false;
    }
    body_.append(chunk);
    return true;
  }

  JSONTarget* result_;
  Writer* sink_;
  std::size_t limit_;
  Mode mode_ = Mode::kNone;
  std::string body_;
  Error error_;
  bool tooLarge_ = false;
  bool refused_ = false;
  std::string start_;
  FirstValueScanner scanner_;
};

}  // namespace

std::string ErrorResponse::Message() const {
  return Sprintf("Error response from server. Status code: %v; message: %v", StatusCode, Body);
}

std::string BodyReadError::Message() const { return Sprintf("Error reading response: %v", cause_.Message()); }

std::string ErrorResponse::Detailed() const {
  return Sprintf("&rest.ErrorResponse{StatusCode:%d, Message:%q}", StatusCode, Body);
}

Reply Client::Do(const Request& request, JSONTarget* result, JSONTarget* errorTarget) const {
  return Send(request, result, nullptr, errorTarget);
}

Reply Client::Do(const Request& request, Writer& sink, JSONTarget* errorTarget) const {
  return Send(request, nullptr, &sink, errorTarget);
}

Reply Client::Send(const Request& request, JSONTarget* result, Writer* sink, JSONTarget* errorTarget) const {
  auto built = request.Build();
  if (!built.ok()) return Reply{std::nullopt, built.error()};
  HTTPRequest& http = built.value();
  for (const auto& [name, values] : DefaultHeader) {
    if (http.Header.Has(name)) continue;
    for (const std::string& value : values) http.Header.Add(name, value);
  }
  if (!http.Header.Has("Accept")) http.Header.Set("Accept", "application/json");
  if (!http.Header.Has("Content-Type")) http.Header.Set("Content-Type", "application/json");

  std::shared_ptr<RoundTripper> sender = HTTPClient;
  if (!sender) sender = DefaultHTTPClient();
  BodyHandler handler(result, sink, MaxBodyBytes);
  Reply reply = sender->Send(http, handler);
  if (http.BodyStream) CloseIfCloser(*http.BodyStream);
  if (reply.error || !reply.response) return reply;

  int status = reply.response->StatusCode;
  if (status < 200 || status > 299) {
    if (Error err = handler.error()) {
      reply.error = Error::Make<BodyReadError>(err, handler.tooLarge());
      return reply;
    }
    const std::string& body = handler.body();
    if (!body.empty() && errorTarget != nullptr && !DecodeJSONText(body, *errorTarget)) return reply;
    reply.error = Error::Make<ErrorResponse>(status, body);
    return reply;
  }
  if (sink != nullptr || result == nullptr) {
    reply.error = handler.error();
    return reply;
  }
  if (Error err = handler.error()) {
    reply.error = Error::Make<BodyReadError>(err, handler.tooLarge());
  } else if (handler.scanner().Empty()) {
    reply.error = Error::New("empty response body");
  } else if (Error err = DecodeJSONText(handler.body(), *result)) {
    reply.error = Error::Make<UndecodableBodyError>(err, status, handler.start());
  }
  return reply;
}

Client NewClient() { return Client(); }

}  // namespace sdk::rest
