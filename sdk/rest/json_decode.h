// Decoding a reply body into a record: one parser, with a nesting cap, and
// the field rules of json_fields.h.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/rest/json_fields.h"
#include "sdk/rest/text_repair.h"

namespace sdk::rest {

// Deeper texts are refused before they are parsed further.
inline constexpr int kMaxNesting = 10000;

// Receives each element of an outermost list as soon as it is parsed; the
// document keeps none of them, so a long list is never held as a tree.
using ElementHandler = std::function<void(nlohmann::json&& element)>;

// A reply body held as it arrived, in pieces. Parsing it lets go of each
// piece as soon as it has been read, so a long reply and the records it
// decodes into are not held at once; the parser reads the text repaired
// (text_repair.h), Text() the bytes as they came.
class ReplyBody {
 public:
  void Append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // The whole body, before any of it was parsed.
  std::string Text() const;

  // Reads the pieces once, from the first on; the end is a Reader().
  class Reader {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Reader() = default;  // the end
    explicit Reader(ReplyBody& body) : body_(&body) { Settle(); }
    reference operator*() const { return *at_; }
    Reader& operator++() {
      if (++at_ == end_) {
        body_->pieces_.pop_front();
        Settle();
      }
      return *this;
    }
    bool operator==(const Reader& other) const { return at_ == other.at_; }

   private:
    void Settle();

    ReplyBody* body_ = nullptr;
    const char* at_ = nullptr;
    const char* end_ = nullptr;
  };
  Reader Read() { return Reader(*this); }

 private:
  std::deque<std::string> pieces_;
  std::size_t size_ = 0;
  TextRepair repair_;
  std::string repaired_;  // the piece being read, when it needed mending
};

// Parses one JSON text; nothing but blanks may follow its value. Nesting
// deeper than kMaxNesting is an error.
Result<nlohmann::json> ParseJSON(std::string_view text, const ElementHandler* elements = nullptr);
Result<nlohmann::json> ParseJSON(ReplyBody& body, const ElementHandler* elements = nullptr);

// Parses the text and decodes it into the record. A syntax error leaves the
// record as it was; a value of the wrong kind is reported after every other
// field was filled.
template <class Text, class T>
Error DecodeJSONText(Text&& text, T& out) {
  Result<nlohmann::json> document = ParseJSON(text);
  if (!document.ok()) return document.error();
  return FromJSON(document.value(), out);
}

// As above, for a list: its elements are decoded one by one as they are
// parsed, to the same records and the same first error.
template <class Text, RecordList L>
Error DecodeJSONText(Text&& text, L& out) {
  L list;
  Error first;
  const ElementHandler elements = [&](nlohmann::json&& element) {
    Error err = FromJSON(element, list.emplace_back());
    if (err && !first) first = std::move(err);
  };
  Result<nlohmann::json> document = ParseJSON(text, &elements);
  if (!document.ok()) return document.error();
  // Null empties the list; any other kind but a list leaves it as it was.
  if (!document.value().is_array()) return FromJSON(document.value(), out);
  out = std::move(list);
  return first;
}

// A record that a reply body decodes into.
class JSONTarget {
 public:
  virtual ~JSONTarget() = default;
  virtual Error DecodeJSONText(ReplyBody& body) = 0;
};

// Adapts any record with a FromJSON overload to a JSONTarget.
template <class T>
class Into final : public JSONTarget {
 public:
  explicit Into(T& record) : record_(record) {}
  Error DecodeJSONText(ReplyBody& body) override { return rest::DecodeJSONText(body, record_); }

 private:
  T& record_;
};

}  // namespace sdk::rest
