// Decoding JSON into records the way a tolerant decoder does: unknown keys are
// ignored, missing keys and nulls leave fields as they are, a key matches a
// field case-insensitively when no exact match exists, and a value of the
// wrong kind is reported while the other fields are still filled.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/rest/flat_json.h"

namespace sdk::rest {

// Takes the elements of a JSON array one at a time, as the text is read.
class JSONElements {
 public:
  virtual ~JSONElements() = default;
  // The next element, in order.
  virtual void Add(const nlohmann::json& element) = 0;
  // The whole array was read: the elements become the record's. Returns the
  // first error of an element.
  virtual Error Finish() = 0;
};

// Decodes a list of flat records element by element while its text arrives,
// so that the text need not be held whole.
class FlatListStream {
 public:
  virtual ~FlatListStream() = default;
  // One element, the text of an object; `read` (0 to 1) of the whole text
  // lies before it. False when the fast reader declines it: nothing of it is
  // kept, and the rest of the text goes to Finish.
  virtual bool Element(std::string_view text, double read) = 0;
  // The elements read become the record's. With a rest, that text is a whole
  // list whose first readAgain elements are the last ones read; it is
  // decoded as DecodeJSONText decodes, and its other elements follow them.
  virtual Error Finish(std::optional<std::string_view> rest, std::size_t readAgain) = 0;
};

// A record that a reply body decodes into.
class JSONTarget {
 public:
  virtual ~JSONTarget() = default;
  virtual Error DecodeJSON(const nlohmann::json& value) = 0;
  // A list record takes a top-level array element by element, so the array
  // is never held whole as a document; null for any other record.
  virtual std::unique_ptr<JSONElements> Elements() { return nullptr; }
  // Decodes a text that holds nothing unusual without building a document
  // (see ReadFlatJSON). False leaves the record as it was, for DecodeJSON or
  // Elements to decode the text.
  virtual bool DecodeFlat(std::string_view /*text*/) { return false; }
  // A list of flat records can be decoded while it arrives; null for any
  // other record. textSize is the announced size of the text, 0 if unknown.
  virtual std::unique_ptr<FlatListStream> StreamFlat(std::size_t /*textSize*/) { return nullptr; }
};

// Deeper texts are refused before they are parsed further.
inline constexpr int kMaxNesting = 10000;

// Parses the text and decodes it into the target. A syntax error, or nesting
// deeper than kMaxNesting, leaves the target as it was.
Error DecodeJSONText(std::string_view text, JSONTarget& target);

// "string", "number", "bool", "array", "object" or "null".
std::string JSONKind(const nlohmann::json& value);

Error FromJSON(const nlohmann::json& value, std::string& out);
Error FromJSON(const nlohmann::json& value, bool& out);
Error FromJSON(const nlohmann::json& value, std::int64_t& out);

template <class T>
Error FromJSON(const nlohmann::json& value, std::vector<T>& out) {
  if (value.is_null()) {
    out.clear();
    return {};
  }
  if (!value.is_array()) return Errorf("json: cannot unmarshal %s into a list", JSONKind(value));
  out.assign(value.size(), T{});
  Error first;
  for (std::size_t i = 0; i < value.size(); ++i) {
    Error err = FromJSON(value[i], out[i]);
    if (err && !first) first = err;
  }
  return first;
}

// Reads the fields of one object; the first error is kept.
class JSONObject {
 public:
  JSONObject(const nlohmann::json& value, std::string_view typeName);

  template <class T>
  JSONObject& Field(std::string_view key, T& out) {
    const nlohmann::json* v = Find(key);
    if (v == nullptr) return *this;
    constexpr bool builtin =
        std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t>;
    if (builtin && v->is_null()) return *this;
    Note(FromJSON(*v, out), key);
    return *this;
  }
  Error Done() const { return error_; }

 private:
  const nlohmann::json* Find(std::string_view key) const;
  void Note(const Error& err, std::string_view key);

  const nlohmann::json& value_;
  std::string typeName_;
  Error error_;
};

// A record made of texts and switches only, read by ReadFlatJSON on the hot
// path and by JSONObject otherwise: specialise FlatFields<T> with
// `static constexpr std::string_view kName` (the type name in error texts) and
// `static constexpr std::array<FlatField<T>, N> kFields` in declaration order.
template <class T>
struct FlatField {
  std::string_view key;
  std::string T::*text = nullptr;  // one of the two
  bool T::*flag = nullptr;
};

template <class T>
struct FlatFields;

template <class T>
concept FlatRecord = requires {
  FlatFields<T>::kName;
  FlatFields<T>::kFields;
};

template <FlatRecord T>
Error FromFlatJSON(const nlohmann::json& value, T& out) {
  JSONObject object(value, FlatFields<T>::kName);
  for (const FlatField<T>& field : FlatFields<T>::kFields) {
    if (field.text != nullptr) {
      object.Field(field.key, out.*field.text);
    } else {
      object.Field(field.key, out.*field.flag);
    }
  }
  return object.Done();
}

template <FlatRecord T>
inline constexpr auto kFlatKeys = [] {
  std::array<std::string_view, FlatFields<T>::kFields.size()> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = FlatFields<T>::kFields[i].key;
  return keys;
}();

// Fills one record, or a list of records, from ReadFlatJSON.
template <FlatRecord T>
class FlatRecordSink final : public FlatSink {
 public:
  // Without a list, the fields go to the one record given.
  explicit FlatRecordSink(T* record, std::vector<T>* list = nullptr, std::size_t textSize = 0)
      : record_(record), list_(list), textSize_(textSize) {}
  void StartRecord(double read) override {
    if (list_ == nullptr) return;
    MakeRoom(*list_, read, textSize_);
    record_ = &list_->emplace_back();
  }
  // Before a record is added to a full list, `read` of a text of textSize
  // bytes lying before it.
  static void MakeRoom(std::vector<T>& list, double read, std::size_t textSize) {
    if (list.size() == list.capacity() && list.size() >= 8 && read > 0) {
      // Room for the records the rest of the text likely holds: every
      // doubling copies the list and touches fresh memory, which costs a
      // large reply both time and memory. A guess misled by small first
      // records takes at most four times the text's bytes, and only the
      // records made ever touch that memory.
      const std::size_t likely = static_cast<std::size_t>(static_cast<double>(list.size()) / read * 1.05) + 8;
      const std::size_t most = std::max(list.size() * 2, 4 * textSize / sizeof(T));
      list.reserve(std::max(list.size() * 2, std::min(likely, most)));
    }
  }
  bool Text(std::size_t field, std::string_view value) override {
    const FlatField<T>& f = FlatFields<T>::kFields[field];
    if (f.text == nullptr) return false;
    (record_->*f.text).assign(value);
    return true;
  }
  bool Flag(std::size_t field, bool value) override {
    const FlatField<T>& f = FlatFields<T>::kFields[field];
    if (f.flag == nullptr) return false;
    record_->*f.flag = value;
    return true;
  }

 private:
  T* record_;
  std::vector<T>* list_;
  std::size_t textSize_;
};

// The elements of a list record, decoded as FromJSON decodes a whole array.
template <class T>
class ListElements final : public JSONElements {
 public:
  explicit ListElements(std::vector<T>& out) : out_(out) {}
  void Add(const nlohmann::json& element) override {
    Error err = FromJSON(element, elements_.emplace_back());
    if (err && !first_) first_ = err;
  }
  Error Finish() override {
    out_ = std::move(elements_);
    return first_;
  }

 private:
  std::vector<T>& out_;
  std::vector<T> elements_;
  Error first_;
};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class T>
struct IsFlatList : std::false_type {};
template <FlatRecord T>
struct IsFlatList<std::vector<T>> : std::true_type {};

template <class T>
class Into;

// The elements of a list of flat records, read as they arrive.
template <FlatRecord T>
class FlatListStreamOf final : public FlatListStream {
 public:
  FlatListStreamOf(std::vector<T>& out, std::size_t textSize) : out_(out), textSize_(textSize) {}

  bool Element(std::string_view text, double read) override {
    FlatRecordSink<T>::MakeRoom(elements_, read, textSize_);
    const std::size_t before = elements_.size();
    FlatRecordSink<T> sink(nullptr, &elements_);
    if (ReadFlatJSON(text, kFlatKeys<T>, false, sink, scratch_) && elements_.size() == before + 1)
      return true;
    elements_.resize(before);
    return false;
  }

  Error Finish(std::optional<std::string_view> rest, std::size_t readAgain) override {
    if (!rest) {
      out_ = std::move(elements_);
      return {};
    }
    std::vector<T> more;
    Into<std::vector<T>> target(more);
    Error err = DecodeJSONText(*rest, target);
    // A text that did not parse leaves the record as it was.
    if (more.size() < readAgain || (more.empty() && err)) return err;
    elements_.insert(elements_.end(),
                     std::make_move_iterator(more.begin() + static_cast<std::ptrdiff_t>(readAgain)),
                     std::make_move_iterator(more.end()));
    out_ = std::move(elements_);
    return err;
  }

 private:
  std::vector<T>& out_;
  std::size_t textSize_;
  std::vector<T> elements_;
  std::string scratch_;
};

// Adapts any record with a FromJSON overload to a JSONTarget.
template <class T>
class Into final : public JSONTarget {
 public:
  explicit Into(T& record) : record_(record) {}
  Error DecodeJSON(const nlohmann::json& value) override { return FromJSON(value, record_); }
  bool DecodeFlat(std::string_view text) override {
    if constexpr (FlatRecord<T>) {
      T record = record_;
      FlatRecordSink<T> sink(&record);
      if (!ReadFlatJSON(text, kFlatKeys<T>, false, sink)) return false;
      record_ = std::move(record);
      return true;
    } else if constexpr (IsFlatList<T>::value) {
      using Element = typename T::value_type;
      T list;
      FlatRecordSink<Element> sink(nullptr, &list, text.size());
      if (!ReadFlatJSON(text, kFlatKeys<Element>, true, sink)) return false;
      record_ = std::move(list);
      return true;
    } else {
      return false;
    }
  }
  std::unique_ptr<FlatListStream> StreamFlat(std::size_t textSize) override {
    if constexpr (IsFlatList<T>::value) {
      return std::make_unique<FlatListStreamOf<typename T::value_type>>(record_, textSize);
    } else {
      return nullptr;
    }
  }
  std::unique_ptr<JSONElements> Elements() override {
    if constexpr (IsList<T>::value) {
      return std::make_unique<ListElements<typename T::value_type>>(record_);
    } else {
      return nullptr;
    }
  }

 private:
  T& record_;
};

}  // namespace sdk::rest
