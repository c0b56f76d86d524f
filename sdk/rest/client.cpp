#include "sdk/rest/client.h"

#include <cstring>
#include <optional>
#include <string>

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

constexpr std::string_view kBlanks = " \t\r\n";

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
      if (mode_ == Mode::kFirstValue) stream_ = result_->StreamFlat(length.value_or(0));
      if (length && *length > limit_) {
        // Announced beyond the cap: nothing of it is read.
        error_ = TooLarge(limit_);
        tooLarge_ = true;
        refused_ = true;
      } else if (length && !stream_) {
        // One buffer of the announced size, not a chain of ever larger copies.
        body_.reserve(*length);
      }
      if (stream_) {
        scanner_.NoteElementEnds();
        length_ = length.value_or(0);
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
        if (!Append(chunk.substr(0, scanner_.Feed(chunk)))) return false;
        if (stream_) DecodeElements();
        return true;
    }
    return true;
  }

  void OnBodyError(Error error) override {
    if (!error_) error_ = error;
  }

  // The result of a 2xx body read whole: the elements decoded as they came,
  // or the text kept decoded now.
  Error Decode(JSONTarget& result) {
    if (!stream_) return DecodeJSONText(body_, result);
    if (streaming_ && ClosesList()) return stream_->Finish(std::nullopt, 0);
    if (dropped_ == 0) return DecodeJSONText(body_, result);
    // The text kept starts with elements read already. The list's opening
    // bracket and blanks over as many lines and columns as the text let go
    // of stand before it, so that an error names the place it has in the
    // whole text, and quotes the same text read before it.
    std::string rest = "[";
    rest.append(droppedLines_, '\n');
    rest.append(droppedLines_ == 0 ? dropped_ - 1 : droppedColumns_, ' ');
    rest += body_;
    return stream_->Finish(rest, kept_);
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

  // Hands each element that arrived whole to the stream, as long as the text
  // is a list of objects the fast reader takes, and lets go of the text read.
  // The text from the last element holding a member on is kept: an error
  // message quotes what was read since the latest string or number.
  void DecodeElements() {
    std::size_t keep = 0;
    for (std::size_t end : scanner_.TakeElementEnds()) {
      if (!streaming_) continue;
      const std::size_t last = end - dropped_;
      // Before an element: the list's opening bracket, or a comma, in blanks.
      const std::size_t open = body_.find_first_not_of(kBlanks, scanned_);
      const char separator = decoded_ == 0 ? '[' : ',';
      const std::size_t start = open == std::string::npos ? open : body_.find_first_not_of(kBlanks, open + 1);
      if (start == std::string::npos || start > last || body_[open] != separator || body_[start] != '{' ||
          !stream_->Element(std::string_view(body_).substr(start, last + 1 - start), Read(end))) {
        streaming_ = false;
        break;
      }
      ++decoded_;
      scanned_ = last + 1;
      // Any member starts with its name, a string.
      if (body_.find_first_not_of(kBlanks, start + 1) < last) {
        keep = start;
        kept_ = 1;
      } else {
        ++kept_;
      }
    }
    // Nothing is let go of before an element holding a string was read.
    if (keep == 0) return;
    // Line feeds are rare in a reply: one search over the text finds them.
    const char* lastFeed = nullptr;
    const char* const end = body_.data() + keep;
    for (const char* p = body_.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
         ++p) {
      ++droppedLines_;
      lastFeed = p;
    }
    droppedColumns_ =
        lastFeed != nullptr ? static_cast<std::size_t>(end - lastFeed - 1) : droppedColumns_ + keep;
    dropped_ += keep;
    body_.erase(0, keep);
    scanned_ -= keep;
  }

  // Whether the text after the last element read only closes the list.
  bool ClosesList() const {
    const std::size_t close = body_.find_first_not_of(kBlanks, scanned_);
    if (close == std::string::npos) return false;
    if (decoded_ == 0) {
      // No element: the text is the whole list, "[" and "]".
      if (body_[close] != '[') return false;
      const std::size_t end = body_.find_first_not_of(kBlanks, close + 1);
      return end != std::string::npos && body_[end] == ']' && end + 1 == body_.size();
    }
    return body_[close] == ']' && close + 1 == body_.size();
  }

  // How much of the announced text lies before the given offset.
  double Read(std::size_t offset) const {
    return length_ == 0 ? 0 : static_cast<double>(offset) / static_cast<double>(length_);
  }

  bool Append(std::string_view chunk) {
    if (dropped_ + body_.size() + chunk.size() > limit_) {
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
  // Set when the result takes a list element by element: body_ then holds
  // the text from the last elements read on; dropped_ bytes before it are
  // gone, droppedLines_ line feeds among them and droppedColumns_ after the
  // last.
  std::unique_ptr<FlatListStream> stream_;
  bool streaming_ = true;
  std::size_t length_ = 0;
  std::size_t decoded_ = 0;  // elements read
  std::size_t scanned_ = 0;  // of body_, up to the end of the last element read
  std::size_t kept_ = 0;     // elements read whose text is kept
  std::size_t dropped_ = 0;
  std::size_t droppedLines_ = 0;
  std::size_t droppedColumns_ = 0;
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
  } else if (Error err = handler.Decode(*result)) {
    reply.error = Error::Make<UndecodableBodyError>(err, status, handler.start());
  }
  return reply;
}

Client NewClient() { return Client(); }

}  // namespace sdk::rest
