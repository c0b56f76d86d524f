#include "sdk/rest/client.h"

#include <charconv>
#include <optional>
#include <string>

#include "sdk/rest/curl_client.h"
#include "sdk/rest/value_ends.h"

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

constexpr std::string_view kBlanks = " \t\r\n";

Error BodyTooLarge(std::size_t limit) { return Errorf("response body exceeds the limit of %d bytes", limit); }

// Routes the body of the final response: an error body is read whole (up to
// the cap), a success body up to the end of its first JSON value, or not at
// all. A list the result reads as it arrives gets each
// element as soon as it is whole, and the text read is let go of.
class BodyHandler final : public ResponseHandler {
 public:
  BodyHandler(JSONTarget* result, std::size_t limit) : result_(result), limit_(limit) {}

  void OnResponse(const Response& response) override {
    if (response.StatusCode < 200 || response.StatusCode > 299) {
      mode_ = Mode::kErrorBody;
    } else if (result_ != nullptr) {
      mode_ = Mode::kFirstValue;
    } else {
      mode_ = Mode::kNone;
    }
    if (mode_ == Mode::kNone) return;
    const std::optional<std::size_t> length = ContentLength(response.Header);
    if (length && *length > limit_) {
      // Announced beyond the cap: nothing of it is read.
      error_ = BodyTooLarge(limit_);
      tooLarge_ = true;
      return;
    }
    if (mode_ == Mode::kFirstValue) list_ = result_->Elements();
    if (list_) {
      ends_.NoteElementEnds();
    } else if (length) {
      // One buffer of the announced size, not a chain of ever larger copies.
      body_.reserve(*length);
    }
  }

  bool OnBody(std::string_view chunk) override {
    if (tooLarge_) return false;
    switch (mode_) {
      case Mode::kNone:
        return true;
      case Mode::kErrorBody:
        return Append(chunk);
      case Mode::kFirstValue:
        if (start_.size() < kBodyStartBytes) start_.append(chunk.substr(0, kBodyStartBytes - start_.size()));
        if (ends_.Complete()) return true;
        if (!Append(chunk.substr(0, ends_.Feed(chunk)))) return false;
        if (list_) HandOverElements();
        return true;
    }
    return true;
  }

  void OnBodyError(Error error) override {
    if (!error_) error_ = error;
  }

  bool Satisfied() const override {
    return tooLarge_ || mode_ == Mode::kNone || (mode_ == Mode::kFirstValue && ends_.Complete());
  }

  // The result of a 2xx body read whole. A list read as it arrived ends
  // there when the rest only closes it; otherwise the text from the first
  // element the fast reader declined goes to the document decoder, behind a
  // stand-in for the elements read.
  Error Decode(JSONTarget& result) {
    if (!list_ || handed_ == 0) return DecodeJSONText(body_, result);
    if (reading_ && ClosesList()) return list_->Finish(std::nullopt);
    return list_->Finish("[{}" + body_);
  }

  // The body as read, and the error that stopped the read (none when the body
  // or the first value was read completely).
  const std::string& body() const { return body_; }
  Error error() const {
    if (mode_ == Mode::kFirstValue && ends_.Complete() && !tooLarge_) return {};
    return error_;
  }
  // Nothing but blanks arrived.
  bool empty() const { return ends_.Empty(); }
  bool tooLarge() const { return tooLarge_; }
  // The first bytes of a success body as they came, whatever they are.
  const std::string& start() const { return start_; }

 private:
  enum class Mode { kNone, kErrorBody, kFirstValue };

  // Hands each element that arrived whole to the list while the text is a
  // list of objects the fast reader takes, then lets go of the text read:
  // body_ starts right after the last element handed over.
  void HandOverElements() {
    std::size_t read = 0;
    for (const std::size_t end : ends_.TakeElementEnds()) {
      if (!reading_) break;
      const std::size_t last = end - dropped_;
      // Before an element: the list's opening bracket, or a comma, in blanks.
      const std::size_t open = body_.find_first_not_of(kBlanks, read);
      const std::size_t start = open == std::string::npos ? open : body_.find_first_not_of(kBlanks, open + 1);
      reading_ = start != std::string::npos && start <= last && body_[open] == (handed_ == 0 ? '[' : ',') &&
                 body_[start] == '{' &&
                 list_->Element(std::string_view(body_).substr(start, last + 1 - start));
      if (!reading_) break;
      ++handed_;
      read = last + 1;
    }
    dropped_ += read;
    body_.erase(0, read);
  }

  // Whether the text after the last element handed over only closes the list.
  bool ClosesList() const {
    const std::size_t close = body_.find_first_not_of(kBlanks);
    return close != std::string::npos && body_[close] == ']' && close + 1 == body_.size();
  }

  bool Append(std::string_view chunk) {
    if (dropped_ + body_.size() + chunk.size() > limit_) {
      error_ = BodyTooLarge(limit_);
      tooLarge_ = true;
      return false;
    }
    body_.append(chunk);
    return true;
  }

  JSONTarget* result_;
  std::size_t limit_;
  Mode mode_ = Mode::kNone;
  std::string body_;
  Error error_;
  bool tooLarge_ = false;
  std::string start_;
  ValueEnds ends_;
  // Set when the result reads a list as it arrives: handed_ elements went to
  // it, and dropped_ bytes of text before body_ were let go of.
  std::unique_ptr<ListBuilder> list_;
  bool reading_ = true;
  std::size_t handed_ = 0;
  std::size_t dropped_ = 0;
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
  BodyHandler handler(result, MaxBodyBytes);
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
  if (result == nullptr) {
    reply.error = handler.error();
    return reply;
  }
  if (Error err = handler.error()) {
    reply.error = Error::Make<BodyReadError>(err, handler.tooLarge());
  } else if (handler.empty()) {
    reply.error = Error::New("empty response body");
  } else if (Error err = handler.Decode(*result)) {
    reply.error = Error::Make<UndecodableBodyError>(err, status, handler.start());
  }
  return reply;
}

Client NewClient() { return Client(); }

}  // namespace sdk::rest
