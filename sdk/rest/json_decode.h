// Decoding a reply body into a record. Every body goes through the document
// decoder below, with its nesting cap; a list of flat records may instead be
// read element by element as it arrives, by the fast reader, which hands the
// text it declines to the document decoder.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/rest/fast_reader.h"
#include "sdk/rest/json_fields.h"

namespace sdk::rest {

// Builds a list record from its elements as the text arrives.
class ListBuilder {
 public:
  virtual ~ListBuilder() = default;
  // One element, the text of an object, of which `before` (0 to 1) of the
  // whole text lies before it. False when the fast reader declines it:
  // nothing of it is kept, and the text from it on goes to Finish.
  virtual bool Element(std::string_view text, double before) = 0;
  // The elements read become the record's. A rest is a list whose first
  // element stands in for those read; its others follow them, decoded as
  // DecodeJSONText decodes.
  virtual Error Finish(std::optional<std::string_view> rest) = 0;
};

// A record that a reply body decodes into.
class JSONTarget {
 public:
  virtual ~JSONTarget() = default;
  virtual Error DecodeJSON(const nlohmann::json& value) = 0;
  // A list of flat records is read as it arrives; null for any other record.
  // textSize is the announced size of the text, 0 if unknown.
  virtual std::unique_ptr<ListBuilder> Elements(std::size_t /*textSize*/) { return nullptr; }
};

// Deeper texts are refused before they are parsed further.
inline constexpr int kMaxNesting = 10000;

// Parses the text and decodes it into the target. A syntax error, or nesting
// deeper than kMaxNesting, leaves the target as it was.
Error DecodeJSONText(std::string_view text, JSONTarget& target);

template <class T>
class Into;

// The elements of a list of flat records, read by the fast reader.
template <FlatRecord T>
class FlatListBuilder final : public ListBuilder {
 public:
  FlatListBuilder(std::vector<T>& out, std::size_t textSize) : out_(out), textSize_(textSize) {}

  bool Element(std::string_view text, double before) override {
    MakeRoom(before);
    Fields sink(elements_.emplace_back());
    if (ReadFlatObject(text, kFlatKeys<T>, sink, scratch_)) return true;
    elements_.pop_back();
    return false;
  }

  Error Finish(std::optional<std::string_view> rest) override {
    if (!rest) {
      out_ = std::move(elements_);
      return {};
    }
    std::vector<T> more;
    Into<std::vector<T>> target(more);
    Error err = DecodeJSONText(*rest, target);
    // A text that did not parse leaves the record as it was.
    if (more.empty()) return err;
    elements_.insert(elements_.end(), std::make_move_iterator(more.begin() + 1),
                     std::make_move_iterator(more.end()));
    out_ = std::move(elements_);
    return err;
  }

 private:
  class Fields final : public FlatSink {
   public:
    explicit Fields(T& record) : record_(record) {}
    bool Text(std::size_t field, std::string_view value) override {
      const FlatField<T>& f = FlatFields<T>::kFields[field];
      if (f.text == nullptr) return false;
      (record_.*f.text).assign(value);
      return true;
    }
    bool Flag(std::size_t field, bool value) override {
      const FlatField<T>& f = FlatFields<T>::kFields[field];
      if (f.flag == nullptr) return false;
      record_.*f.flag = value;
      return true;
    }

   private:
    T& record_;
  };

  // Before an element is added to a full list: room for the elements the
  // rest of the text likely holds, since every doubling copies the list and
  // touches fresh memory. A guess misled by small first elements takes at
  // most four times the text's bytes, and only the elements made touch it.
  void MakeRoom(double before) {
    const std::size_t n = elements_.size();
    if (n != elements_.capacity() || n < 8 || before <= 0) return;
    const std::size_t likely = static_cast<std::size_t>(static_cast<double>(n) / before * 1.05) + 8;
    const std::size_t most = std::max(n * 2, 4 * textSize_ / sizeof(T));
    elements_.reserve(std::max(n * 2, std::min(likely, most)));
  }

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
  std::unique_ptr<ListBuilder> Elements(std::size_t textSize) override {
    if constexpr (IsFlatList<T>::value) {
      return std::make_unique<FlatListBuilder<typename T::value_type>>(record_, textSize);
    } else {
      return nullptr;
    }
  }

 private:
  template <class U>
  struct IsFlatList : std::false_type {};
  template <FlatRecord U>
  struct IsFlatList<std::vector<U>> : std::true_type {};

  T& record_;
};

}  // namespace sdk::rest
