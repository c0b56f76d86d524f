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

// What one reply may decode into, whatever its shape: the records of a list
// may take at most twice the body's size plus kListRecordsExtraBytes, each
// counted at its size in memory, and no record is read from more than
// kMaxRecordValues JSON values (members, elements and scalars). A record of
// the service takes a few hundred bytes of the reply, so its lists stay far
// from the first; no record of the service or the identity provider comes
// near the second. Together they hold the memory of any reply under the cap
// to a few times its size: a value held costs a hundred bytes or so, a
// record a few hundred, whatever the bytes that made it ("{}" is two).
inline constexpr std::size_t kListRecordsExtraBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxRecordValues = 20000;

// The most records of recordBytes each that a list in a body of bodyBytes
// may decode into.
constexpr std::size_t MaxListRecords(std::size_t bodyBytes, std::size_t recordBytes) {
  return (2 * bodyBytes + kListRecordsExtraBytes) / recordBytes;
}

// Receives each element of an outermost list as soon as it is parsed; the
// document keeps none of them, so a long list is never held as a tree. False
// stops the parse: the list has failed and nothing after it matters.
using ElementHandler = std::function<bool(nlohmann::json&& element)>;

// A reply body held as it arrived, in pieces. Parsing it lets go of each
// piece as soon as it has been read, so a long reply and the records it
// decodes into are not held at once; the parser reads the text repaired
// (text_repair.h), TakeText() takes the bytes as they came.
class ReplyBody {
 public:
  void Append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // Parsing keeps every piece, for a body whose text may be wanted after.
  void KeepWhileParsing() { keep_ = true; }
  // The whole body as it came, the pieces let go of one by one as they are
  // joined; the body is empty afterwards.
  std::string TakeText();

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
        body_->Passed();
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
  Reader Read() {
    next_ = 0;
    repair_ = TextRepair();
    return Reader(*this);
  }

 private:
  // The piece being read has been read.
  void Passed() {
    if (keep_) {
      ++next_;
    } else {
      pieces_.pop_front();
    }
  }

  std::deque<std::string> pieces_;
  std::size_t size_ = 0;
  bool keep_ = false;
  std::size_t next_ = 0;  // the piece being read, when they are kept
  TextRepair repair_;
  std::string repaired_;  // the piece being read, when it needed mending
};

inline std::size_t TextSize(const ReplyBody& body) { return body.size(); }
inline std::size_t TextSize(std::string_view text) { return text.size(); }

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
// parsed, to the same records. The first element that does not decode ends
// the decode with its error, so a list that fails holds no more than the
// records before it.
template <class Text, RecordList L>
Error DecodeJSONText(Text&& text, L& out) {
  L list;
  Error failed;
  const std::size_t most = MaxListRecords(TextSize(text), sizeof(typename L::value_type));
  const ElementHandler elements = [&](nlohmann::json&& element) {
    if (list.size() >= most) {
      failed = Errorf("response body holds more than %d records", most);
      return false;
    }
    failed = FromJSON(element, list.emplace_back());
    return !failed;
  };
  Result<nlohmann::json> document = ParseJSON(text, &elements);
  if (failed) {
    out = std::move(list);
    return failed;
  }
  if (!document.ok()) return document.error();
  // Null empties the list; any other kind but a list leaves it as it was.
  if (!document.value().is_array()) return FromJSON(document.value(), out);
  out = std::move(list);
  return {};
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
