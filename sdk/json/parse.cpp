#include "sdk/json/parse.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/json/text_repair.h"

namespace sdk::json {
namespace {

// The text of every number outside strings, in document order: the order in
// which the parser meets them.
std::vector<std::string_view> NumberTexts(std::string_view text) {
  std::vector<std::string_view> out;
  VisitOutsideStrings(text, [&](std::size_t& i) {
    if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
      const std::size_t end = text.find_first_not_of("0123456789+-.eE", i);
      out.push_back(text.substr(i, end == std::string_view::npos ? end : end - i));
      i += out.back().size() - 1;
    }
    return true;
  });
  return out;
}

// Whether the decoded value gives the text back: an integer of at most 18
// digits (so within 64 bits) without a fraction, an exponent or a minus zero.
bool DecodesToItself(std::string_view number) {
  const std::string_view digits = number.substr(number[0] == '-' ? 1 : 0);
  if (digits.empty() || digits.size() > 18) return false;
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return number != "-0";
}

// Builds the document as the library's own parser does, except that nesting
// deeper than kMaxNesting or more values in one record than the options
// allow stop the parse (a hostile text could otherwise ask for gigabytes or
// the whole stack), that numbers may be kept as their texts, and that the
// elements of an outermost list may go to a handler instead of into the
// document.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  DocumentBuilder(const ParseOptions& options, std::vector<std::string_view> numberTexts)
      : options_(options), numberTexts_(std::move(numberTexts)) {}

  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return PutNumber(value); }
  bool number_unsigned(number_unsigned_t value) override { return PutNumber(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return PutNumber(value); }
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
  template <class Number>
  bool PutNumber(Number value) {
    if (next_ < numberTexts_.size()) {
      const std::string_view text = numberTexts_[next_++];
      if (!DecodesToItself(text)) {
        return Put(nlohmann::json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberTextSubtype));
      }
    }
    return Put(value);
  }

  bool Put(nlohmann::json&& value) {
    if (!Count()) return false;
    Place(std::move(value));
    return HandOver();
  }

  // Counts a value into the record being built; false past the cap.
  bool Count() {
    if (++values_ <= options_.maxRecordValues) return true;
    error_ = Errorf("the JSON text holds more than %d values in one record", options_.maxRecordValues);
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
        options_.elements != nullptr && stack_.empty() && kind == nlohmann::json::value_t::array;
    if (!streamedList && !Count()) return false;
    if (stack_.size() >= static_cast<std::size_t>(kMaxNesting)) {
      error_ = Errorf("the JSON text nests deeper than %d levels", kMaxNesting);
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
    if (options_.elements == nullptr || stack_.size() != 1 || !document_.is_array()) return true;
    auto& list = document_.get_ref<nlohmann::json::array_t&>();
    const bool more = (*options_.elements)(std::move(list.back()));
    // Members dropped one by one: the library's own destruction of an object
    // first moves them all onto a stack of its own.
    if (list.back().is_object()) list.back().get_ref<nlohmann::json::object_t&>().clear();
    list.pop_back();
    values_ = 0;
    if (!more && !error_) error_ = Error::New("the list ended at an element that did not decode");
    return more;
  }

  const ParseOptions& options_;
  std::vector<std::string_view> numberTexts_;
  std::size_t next_ = 0;
  nlohmann::json document_;
  std::vector<nlohmann::json*> stack_;
  nlohmann::json* member_ = nullptr;
  std::size_t values_ = 0;
  Error error_;
};

// The text of the pieces, repaired when asked.
class PieceSource {
 public:
  PieceSource(Pieces& pieces, bool repair) : pieces_(pieces) {
    if (repair) repair_.emplace();
  }
  // The next stretch of text; empty at the end. The repair may hold a piece
  // back whole, to be read with the next.
  std::string_view Next() {
    for (std::string_view piece = pieces_.Next(); !piece.empty(); piece = pieces_.Next()) {
      if (repair_) piece = repair_->Feed(piece, !pieces_.More(), repaired_);
      if (!piece.empty()) return piece;
    }
    return {};
  }

 private:
  Pieces& pieces_;
  std::optional<TextRepair> repair_;
  std::string repaired_;
};

// Reads a PieceSource's characters once; copies share the source.
class PieceReader {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PieceReader() = default;  // the end
  explicit PieceReader(PieceSource& source) : source_(&source) { Settle(); }
  reference operator*() const { return *at_; }
  PieceReader& operator++() {
    if (++at_ == end_) Settle();
    return *this;
  }
  bool operator==(const PieceReader& other) const { return at_ == other.at_; }

 private:
  void Settle() {
    const std::string_view text = source_->Next();
    at_ = text.empty() ? nullptr : text.data();
    end_ = text.empty() ? nullptr : at_ + text.size();
  }

  PieceSource* source_ = nullptr;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
};

template <class... Input>
Result<nlohmann::json> Parse(const ParseOptions& options, std::vector<std::string_view> numberTexts,
                             Input&&... input) {
  DocumentBuilder builder(options, std::move(numberTexts));
  if (!nlohmann::json::sax_parse(std::forward<Input>(input)..., &builder)) return builder.error();
  return std::move(builder.document());
}

}  // namespace

Result<nlohmann::json> ParseJSON(std::string_view text, const ParseOptions& options) {
  std::vector<std::string_view> numbers;
  if (options.keepNumberTexts) numbers = NumberTexts(text);
  std::string repaired;
  if (options.repairText) text = TextRepair().Feed(text, true, repaired);
  return Parse(options, std::move(numbers), text);
}

Result<nlohmann::json> ParseJSON(Pieces& text, const ParseOptions& options) {
  PieceSource source(text, options.repairText);
  return Parse(options, {}, PieceReader(source), PieceReader());
}

}  // namespace sdk::json
