/*
 * Decodes nlohmann JSON values into records. The FromJSON overloads check each value's kind and
 * report a mismatch as a "cannot unmarshal" error. JSONObject finds a key by exact name, then
 * case-insensitively. DecodeJSONText first tries the target's flat reader. Failing that, it parses
 * with DocumentBuilder, which builds the document itself and, for targets that take elements,
 * hands each top-level array element over and then drops it.
 */
#include "sdk/rest/json.h"

#include <limits>

#include "sdk/rest/flat_json.h"

namespace sdk::rest {
namespace {

Error Mismatch(const nlohmann::json& value, std::string_view type) {
  std::string kind = JSONKind(value);
  // A number's text joins its kind, e.g. "cannot unmarshal number 1.5 into value of type int64".
  if (value.is_number()) kind += " " + value.dump();
  return Errorf("json: cannot unmarshal %s into value of type %s", kind, std::string(type));
}

}  // namespace

std::string JSONKind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return "string";
    case nlohmann::json::value_t::boolean:
      return "bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number";
    case nlohmann::json::value_t::array:
      return "array";
    case nlohmann::json::value_t::object:
      return "object";
    default:
      // Any other kind, null included, is named "null".
      return "null";
  }
}

Error FromJSON(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return Mismatch(value, "string");
  out = value.get<std::string>();
  return {};
}

Error FromJSON(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return Mismatch(value, "bool");
  out = value.get<bool>();
  return {};
}

Error FromJSON(const nlohmann::json& value, std::int64_t& out) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return {};
  }
  // nlohmann's parser stores non-negative integers as unsigned, so a value such as 5 takes this
  // branch; 9223372036854775808 and floats such as 1.0 fall through to a mismatch.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    out = static_cast<std::int64_t>(value.get<std::uint64_t>());
    return {};
  }
  return Mismatch(value, "int64");
}

JSONObject::JSONObject(const nlohmann::json& value, std::string_view typeName)
    : value_(value), typeName_(typeName) {
  // A null is accepted like an empty object: Find then returns null for every key, so every field
  // stays as it was.
  if (!value.is_object() && !value.is_null()) {
    error_ = Errorf("json: cannot unmarshal %s into value of type %s", JSONKind(value), typeName_);
  }
}

const nlohmann::json* JSONObject::Find(std::string_view key) const {
  if (!value_.is_object()) return nullptr;
  if (auto it = value_.find(key); it != value_.end()) return &*it;
  // With no exact match, the first key in the object's iteration order that matches without case
  // wins.
  for (auto it = value_.begin(); it != value_.end(); ++it) {
    if (EqualFold(it.key(), key)) return &*it;
  }
  return nullptr;
}

namespace {

// Builds the document as the library's own parser does, with two changes: a
// target that takes a top-level array element by element gets each element
// as soon as it is read, and the element is then dropped; and nesting deeper
// than kMaxNesting stops the parse, since the stacks grow with every level
// and a hostile body could ask for gigabytes.
class DocumentBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DocumentBuilder(JSONElements* elements) : elements_(elements) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(nlohmann::json::binary(std::move(value))); }
  bool start_object(std::size_t /*size*/) override { return open(nlohmann::json::value_t::object); }
  bool key(string_t& key) override {
    // The operator inserts a null slot for the key, and the next value is written there; a
    // repeated key reuses the slot, so the later value wins.
    member_ = &(*stack_.back())[key];
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t /*size*/) override { return open(nlohmann::json::value_t::array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::json::exception& e) override {
    error_ = Error::New(e.what());
    // Returning false stops the parse, and DecodeJSONText returns the stored error.
    return false;
  }

  const nlohmann::json& document() const { return document_; }
  bool streamed() const { return streamed_; }
  const Error& error() const { return error_; }

 private:
  // Puts a value where the document is open; returns where it went.
  nlohmann::json* place(nlohmann::json&& value) {
    // With nothing open, the value is the whole document.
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

  bool put(nlohmann::json&& value) {
    place(std::move(value));
    return handOver();
  }

  bool open(nlohmann::json::value_t kind) {
    // The check comes before the push, so the stack never exceeds kMaxNesting: 10001 nested
    // brackets stop at the last one.
    if (stack_.size() >= static_cast<std::size_t>(kMaxNesting)) {
      error_ = Errorf("response body nests deeper than %d levels", kMaxNesting);
      return false;
    }
    stack_.push_back(place(nlohmann::json(kind)));
    // Streaming applies only when the outermost value is an array and the target supplied
    // elements; any other document is built whole.
    if (stack_.size() == 1 && elements_ != nullptr && kind == nlohmann::json::value_t::array)
      streamed_ = true;
    return true;
  }

  bool close() {
    stack_.pop_back();
    return handOver();
  }

  // An element of a streamed array that was just completed goes to the target.
  bool handOver() {
    // A stack of size 1 means the top-level array is the open container, so its last entry is a
    // just-completed element; when the array itself closes, the stack is empty and nothing is
    // handed over.
    if (!streamed_ || stack_.size() != 1) return true;
    auto& array = stack_.back()->get_ref<nlohmann::json::array_t&>();
    elements_->Add(array.back());
    // Dropping each element after Add keeps at most one of them in memory.
    array.pop_back();
    return true;
  }

  JSONElements* elements_;
  nlohmann::json document_;
  std::vector<nlohmann::json*> stack_;
  nlohmann::json* member_ = nullptr;
  bool streamed_ = false;
  Error error_;
};

}  // namespace

Error DecodeJSONText(std::string_view text, JSONTarget& target) {
  // When the flat reader accepts the text, no document is parsed at all.
  if (target.DecodeFlat(text)) return {};
  std::unique_ptr<JSONElements> elements = target.Elements();
  DocumentBuilder builder(elements.get());
  // After a parse failure, elements already handed over stay inside the JSONElements: Finish is
  // never called, so the record is left as it was.
  if (!nlohmann::json::sax_parse(text, &builder)) return builder.error();
  // In the streamed case the document holds only an empty array; Finish is what moves the elements
  // into the record.
  if (builder.streamed()) return elements->Finish();
  return target.DecodeJSON(builder.document());
}

void JSONObject::Note(const Error& err, std::string_view key) {
  // Only the first error is kept; later fields still decode, but their errors are dropped.
  if (!err || error_) return;
  // The field is named as type.key after the message, e.g. "json: cannot unmarshal number 5 into
  // value of type string (field T.name)".
  error_ = Errorf("%s (field %s.%s)", err.Message(), typeName_, std::string(key));
}

}  // namespace sdk::rest
