// Decoding a reply body into a record. Every body goes through the document
// decoder below, with its nesting cap; a list of flat records may instead be
// read element by element as it arrives, by the fast reader, which hands the
// text it declines to the document decoder.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/rest/fast_reader.h"
#include "sdk/rest/json_fields.h"

namespace sdk::rest {

// Builds a list record from its elements as the text arrives.
class ListBuilder {
 public:
  virtual ~ListBuilder() = default;
  // One element, the text of an object. False when the fast reader declines
  // it: nothing of it is kept, and the text from it on goes to Finish.
  virtual bool Element(std::string_view text) = 0;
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
  virtual std::unique_ptr<ListBuilder> Elements() { return nullptr; }
};

// Deeper texts are refused before they are parsed further.
inline constexpr int kMaxNesting = 10000;

// Parses the text and decodes it into the target. A syntax error, or nesting
// deeper than kMaxNesting, leaves the target as it was.
Error DecodeJSONText(std::string_view text, JSONTarget& target);

template <class T>
class Into;

// A list of flat records: a std::vector of them, or a list that holds them
// its own way, with push_back, size and operator[].
template <class L>
concept FlatList = FlatRecord<typename L::value_type>;

// The elements of a list of flat records, read by the fast reader.
template <FlatList L>
class FlatListBuilder final : public ListBuilder {
 public:
  using T = typename L::value_type;

  explicit FlatListBuilder(L& out) : out_(out) {}

  bool Element(std::string_view text) override {
    // One record is filled and copied for every element: its texts keep
    // their room from one element to the next.
    for (const FlatField<T>& field : FlatFields<T>::kFields) {
      if (field.text != nullptr) {
        (record_.*field.text).clear();
      } else {
        record_.*field.flag = false;
      }
    }
    Fields sink(record_);
    if (!ReadFlatObject(text, kFlatKeys<T>, sink, scratch_)) return false;
    elements_.push_back(record_);
    return true;
  }

  Error Finish(std::optional<std::string_view> rest) override {
    if (!rest) {
      out_ = std::move(elements_);
      return {};
    }
    L more;
    Into<L> target(more);
    Error err = DecodeJSONText(*rest, target);
    // A text that did not parse leaves the record as it was.
    if (more.empty()) return err;
    for (std::size_t i = 1; i < more.size(); ++i) elements_.push_back(more[i]);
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

  L& out_;
  L elements_;
  T record_;
  std::string scratch_;
};

// Adapts any record with a FromJSON overload to a JSONTarget.
template <class T>
class Into final : public JSONTarget {
 public:
  explicit Into(T& record) : record_(record) {}
  Error DecodeJSON(const nlohmann::json& value) override { return FromJSON(value, record_); }
  std::unique_ptr<ListBuilder> Elements() override {
    if constexpr (FlatList<T>) {
      return std::make_unique<FlatListBuilder<T>>(record_);
    } else {
      return nullptr;
    }
  }

 private:
  T& record_;
};

}  // namespace sdk::rest
