#include "sdk/rest/json_decode.h"

namespace sdk::rest {
namespace {

// Builds the document as the library's own parser does, except that nesting
// deeper than kMaxNesting stops the parse: the stacks grow with every level
// and a hostile body could ask for gigabytes.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return Put(nullptr); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(number_integer_t value) override { return Put(value); }
  bool number_unsigned(number_unsigned_t value) override { return Put(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return Put(value); }
  bool string(string_t& value) override { return Put(std::move(value)); }
  bool binary(binary_t& value) override { return Put(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) override { return Open(nlohmann::json::value_t::object); }
  bool key(string_t& key) override {
    member_ = &(*stack_.back())[key];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t /*size*/) override { return Open(nlohmann::json::value_t::array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::json::exception& e) override {
    error_ = Error::New(e.what());
    return false;
  }

  const nlohmann::json& document() const { return document_; }
  const Error& error() const { return error_; }

 private:
  bool Put(nlohmann::json&& value) {
    Place(std::move(value));
    return true;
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
    if (stack_.size() >= static_cast<std::size_t>(kMaxNesting)) {
      error_ = Errorf("response body nests deeper than %d levels", kMaxNesting);
      return false;
    }
    stack_.push_back(Place(nlohmann::json(kind)));
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  nlohmann::json document_;
  std::vector<nlohmann::json*> stack_;
  nlohmann::json* member_ = nullptr;
  Error error_;
};

}  // namespace

Error DecodeJSONText(std::string_view text, JSONTarget& target) {
  DocumentBuilder builder;
  if (!nlohmann::json::sax_parse(text, &builder)) return builder.error();
  return target.DecodeJSON(builder.document());
}

}  // namespace sdk::rest
