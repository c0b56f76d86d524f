#include "sdk/rest/json_decode.h"

#include <utility>

namespace sdk::rest {
namespace {

// Builds the document as the library's own parser does, except that nesting
// deeper than kMaxNesting or more than kMaxRecordValues values in one record
// stop the parse (a hostile body could otherwise ask for gigabytes), and that
// the elements of an outermost list may go to a handler instead of into the
// document.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DocumentBuilder(const ElementHandler* elements) : elements_(elements) {}

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return Put(value); }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t& value) override { return Put(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) override { return Open(nlohmann::json::value_t::object); }
  bool key(string_t& key) override {
    // A repeated key keeps its place and takes the later value.
    member_ = &stack_.back()->get_ref<nlohmann::json::object_t&>()[std::move(key)];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t /*size*/) override { return Open(nlohmann::json::value_t::array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::json::exception& e) override {
    if (!error_) error_ = Error::New(e.what());
    return false;
  }

  nlohmann::json& document() { return document_; }
  const Error& error() const { return error_; }

 private:
  bool Put(nlohmann::json&& value) {
    if (!Count()) return false;
    Place(std::move(value));
    return HandOver();
  }

  // Counts a value into the record being built; false past the cap.
  bool Count() {
    if (++values_ <= kMaxRecordValues) return true;
    error_ = Errorf("response body holds more than %d values in one record", kMaxRecordValues);
    return false;
  }

  // Puts a value where the document is open; returns where it went.
  nlohmann::json* Place(nlohmann::json&& value) {
    if (stack_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    nlohmann::json& open = *stack_.back();
    if (open.is_array()) {
      open.push_back(std::move(value));
      return &open.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  bool Open(nlohmann::json::value_t kind) {
    // A list whose elements are handed over is no record itself.
    const bool streamedList =
        elements_ != nullptr && stack_.empty() && kind == nlohmann::json::value_t::array;
    if (!streamedList && !Count()) return false;
    if (stack_.size() >= static_cast<std::size_t>(kMaxNesting)) {
      error_ = Errorf("response body nests deeper than %d levels", kMaxNesting);
      return false;
    }
    stack_.push_back(Place(nlohmann::json(kind)));
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return HandOver();
  }

  // An element of the outermost list that is complete goes to the handler,
  // and the next element is a record of its own. False when the handler
  // stops the parse.
  bool HandOver() {
    if (elements_ == nullptr || stack_.size() != 1 || !document_.is_array()) return true;
    auto& list = document_.get_ref<nlohmann::json::array_t&>();
    const bool more = (*elements_)(std::move(list.back()));
    // Members dropped one by one: the library's own destruction of an object
    // first moves them all onto a stack of its own.
    if (list.back().is_object()) list.back().get_ref<nlohmann::json::object_t&>().clear();
    list.pop_back();
    values_ = 0;
    if (!more && !error_) error_ = Error::New("the list ended at an element that did not decode");
    return more;
  }

  const ElementHandler* elements_;
  nlohmann::json document_;
  std::vector<nlohmann::json*> stack_;
  nlohmann::json* member_ = nullptr;
  std::size_t values_ = 0;
  Error error_;
};

template <class... Input>
Result<nlohmann::json> Parse(const ElementHandler* elements, Input&&... input) {
  DocumentBuilder builder(elements);
  if (!nlohmann::json::sax_parse(std::forward<Input>(input)..., &builder)) return builder.error();
  return std::move(builder.document());
}

}  // namespace

Result<nlohmann::json> ParseJSON(std::string_view text, const ElementHandler* elements) {
  std::string repaired;
  return Parse(elements, TextRepair().Feed(text, true, repaired));
}

Result<nlohmann::json> ParseJSON(ReplyBody& body, const ElementHandler* elements) {
  return Parse(elements, body.Read(), ReplyBody::Reader());
}

void ReplyBody::Append(std::string_view bytes) {
  constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;
  if (bytes.empty()) return;
  if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) pieces_.emplace_back().reserve(kPieceBytes);
  pieces_.back().append(bytes);
  size_ += bytes.size();
}

std::string ReplyBody::TakeText() {
  std::string text;
  text.reserve(size_);
  for (; !pieces_.empty(); pieces_.pop_front()) text += pieces_.front();
  size_ = 0;
  return text;
}

void ReplyBody::Reader::Settle() {
  for (; body_->next_ < body_->pieces_.size(); body_->Passed()) {
    const bool last = body_->next_ + 1 == body_->pieces_.size();
    std::string_view text = body_->repair_.Feed(body_->pieces_[body_->next_], last, body_->repaired_);
    // A piece may be held back whole, to be read with the next.
    if (text.empty()) continue;
    at_ = text.data();
    end_ = at_ + text.size();
    return;
  }
  at_ = end_ = nullptr;
}

}  // namespace sdk::rest
