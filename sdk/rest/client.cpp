#include "sdk/rest/client.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "sdk/rest/curl_client.h"

namespace sdk::rest {
namespace {

// The Content-Length of a response, when it is a plain decimal number.
std::optional<std::size_t> ContentLength(const Header& header) {
  const std::string text = header.Get("Content-Length");
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return length;
}

Error BodyTooLarge(std::size_t limit) { return Errorf("response body exceeds the limit of %d bytes", limit); }

// Finds where the first JSON value of a body ends as its bytes arrive, so
// that nothing after it is waited for or examined. Brackets are only counted:
// a text they misread is not JSON, and its decoder says so.
class FirstValueEnd {
 public:
  // How many bytes of the chunk belong to the body up to the end of the
  // first value: all of them while it goes on.
  std::size_t Feed(std::string_view chunk) {
    for (std::size_t i = Skip(chunk, 0); i < chunk.size(); i = Skip(chunk, i + 1)) {
      const char c = chunk[i];
      switch (state_) {
        case State::kStart:
          if (c == '{' || c == '[') {
            state_ = State::kNested;
            depth_ = 1;
          } else if (c == '"') {
            state_ = State::kNested;
            inString_ = true;
          } else if (c == '-' || (c >= '0' && c <= '9')) {
            state_ = State::kNumber;
          } else if (c == 't' || c == 'f' || c == 'n') {
            state_ = State::kLiteral;
            literal_ = c == 't' ? "true" : c == 'f' ? "false" : "null";
            matched_ = 1;
          } else if (!Blank(c)) {
            // No value begins so: the decoder fails on this byte at once.
            state_ = State::kDone;
            return i + 1;
          }
          break;
        case State::kNumber:
          // A number ends before the first byte that cannot continue it.
          if ((c < '0' || c > '9') && c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-') {
            state_ = State::kDone;
            return i;
          }
          break;
        case State::kLiteral:
          // true, false and null end with their last letter; a byte that
          // spells another word is the decoder's to refuse.
          if (c != literal_[matched_]) {
            state_ = State::kDone;
            return i + 1;
          }
          if (++matched_ == literal_.size()) {
            state_ = State::kDone;
            return i + 1;
          }
          break;
        case State::kNested:
          if (escaped_) {
            escaped_ = false;
          } else if (inString_) {
            escaped_ = c == '\\';
            inString_ = c != '"';
          } else if (c == '"') {
            inString_ = true;
          } else if (c == '{' || c == '[') {
            ++depth_;
          } else {
            --depth_;  // a closing bracket: Skip passes every other byte
          }
          if (depth_ == 0 && !inString_) {
            state_ = State::kDone;
            return i + 1;
          }
          break;
        case State::kDone:
          return i;
      }
    }
    return chunk.size();
  }
  bool Complete() const { return state_ == State::kDone; }
  // Nothing but blanks so far.
  bool Empty() const { return state_ == State::kStart; }

 private:
  enum class State { kStart, kNumber, kLiteral, kNested, kDone };

  static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // The first byte from i on that can change the state: most bytes of a
  // reply sit in strings or between their quotes and change nothing.
  std::size_t Skip(std::string_view chunk, std::size_t i) const {
    if (state_ != State::kNested || escaped_ || i >= chunk.size()) return i;
    if (inString_) {
      const std::size_t quote = std::min(chunk.find('"', i), chunk.size());
      const std::size_t backslash = chunk.substr(i, quote - i).find('\\');
      return backslash == std::string_view::npos ? quote : i + backslash;
    }
    for (; i < chunk.size(); ++i) {
      const char c = chunk[i];
      if (c == '"' || c == '{' || c == '}' || c == '[' || c == ']') break;
    }
    return i;
  }

  State state_ = State::kStart;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  std::string_view literal_;
  std::size_t matched_ = 0;
};

// Holds the body of the final response: an error body whole (up to the
// cap), a success body up to the end of its first JSON value, or nothing.
class BodyHandler final : public ResponseHandler {
 public:
  BodyHandler(bool wantsResult, std::size_t limit) : wantsResult_(wantsResult), limit_(limit) {}

  void OnResponse(const Response& response) override {
    success_ = response.StatusCode >= 200 && response.StatusCode <= 299;
    wanted_ = !success_ || wantsResult_;
    const std::optional<std::size_t> length = ContentLength(response.Header);
    if (wanted_ && length && *length > limit_) {
      // Announced beyond the cap: nothing of it is read.
      error_ = BodyTooLarge(limit_);
      tooLarge_ = true;
    }
  }

  bool OnBody(std::string_view chunk) override {
    if (!wanted_) return true;
    if (tooLarge_) return false;
    if (success_) {
      if (start_.size() < kBodyStartBytes) start_.append(chunk.substr(0, kBodyStartBytes - start_.size()));
      if (end_.Complete()) return true;
      chunk = chunk.substr(0, end_.Feed(chunk));
    }
    if (body_.size() + chunk.size() > limit_) {
      error_ = BodyTooLarge(limit_);
      tooLarge_ = true;
      return false;
    }
    body_.Append(chunk);
    return true;
  }

  void OnBodyError(Error error) override {
    if (!error_) error_ = error;
  }

  bool Satisfied() const override { return !wanted_ || tooLarge_ || (success_ && end_.Complete()); }

  ReplyBody& body() { return body_; }
  // The error that stopped the read: none when the body, or the first value
  // of a success body, was read completely.
  Error error() const {
    if (success_ && end_.Complete() && !tooLarge_) return {};
    return error_;
  }
  // Nothing but blanks arrived.
  bool empty() const { return end_.Empty(); }
  bool tooLarge() const { return tooLarge_; }
  // The first bytes of a success body as they came, whatever they are.
  const std::string& start() const { return start_; }

 private:
  bool wantsResult_;
  std::size_t limit_;
  bool success_ = false;
  bool wanted_ = false;
  ReplyBody body_;
  Error error_;
  bool tooLarge_ = false;
  std::string start_;
  FirstValueEnd end_;
};

}  // namespace

std::string ErrorResponse::Message() const {
  // Joined, not formatted: the body may be as large as the cap, and a format
  // would copy it three times over.
  std::string text = "Error response from server. Status code: " + std::to_string(StatusCode) + "; message: ";
  text.reserve(text.size() + Body.size());
  text.append(Body);
  return text;
}

std::string BodyReadError::Message() const { return Sprintf("Error reading response: %v", cause_.Message()); }

std::string ErrorResponse::Detailed() const {
  return Sprintf("&rest.ErrorResponse{StatusCode:%d, Message:%q}", StatusCode, Body);
}

Result<HTTPRequest> Client::Prepare(const Request& request) const {
  auto built = request.Build();
  if (!built.ok()) return built.error();
  HTTPRequest& http = built.value();
  for (const auto& [name, values] : DefaultHeader) {
    if (http.Header.Has(name)) continue;
    for (const std::string& value : values) http.Header.Add(name, value);
  }
  if (!http.Header.Has("Accept")) http.Header.Set("Accept", "application/json");
  if (!http.Header.Has("Content-Type")) http.Header.Set("Content-Type", "application/json");
  return built;
}

Reply Client::Do(const Request& request, JSONTarget* result, JSONTarget* errorTarget) const {
  auto http = Prepare(request);
  if (!http.ok()) return Reply{std::nullopt, http.error()};
  Reply reply = Send(http.value(), result, errorTarget);
  if (http->BodyStream) CloseIfCloser(*http->BodyStream);
  return reply;
}

Reply Client::Send(const HTTPRequest& http, JSONTarget* result, JSONTarget* errorTarget) const {
  std::shared_ptr<RoundTripper> sender = HTTPClient;
  if (!sender) sender = DefaultHTTPClient();
  BodyHandler handler(result != nullptr, MaxBodyBytes);
  Reply reply = sender->Send(http, handler);
  if (reply.error || !reply.response) return reply;

  int status = reply.response->StatusCode;
  if (status < 200 || status > 299) {
    if (Error err = handler.error()) {
      reply.error = Error::Make<BodyReadError>(err, handler.tooLarge());
      return reply;
    }
    ReplyBody& body = handler.body();
    if (body.size() > 0 && errorTarget != nullptr) {
      // The text is the error's message when it does not decode.
      body.KeepWhileParsing();
      if (!errorTarget->DecodeJSONText(body)) return reply;
    }
    reply.error = Error::Make<ErrorResponse>(status, body.TakeText());
    return reply;
  }
  if (result == nullptr) {
    reply.error = handler.error();
    return reply;
  }
  if (Error err = handler.error()) {
    reply.error = Error::Make<BodyReadError>(err, handler.tooLarge());
  } else if (handler.empty()) {
    reply.error = Error::New("empty response body");
  } else if (Error err = result->DecodeJSONText(handler.body())) {
    reply.error = Error::Make<UndecodableBodyError>(err, status, handler.start());
  }
  return reply;
}

Client NewClient() { return Client(); }

}  // namespace sdk::rest
