// Decoding a reply body into a record: the one parser, with the caps a reply
// is held to, and the field rules of sdk/json/fields.h.
#pragma once

#include <cstddef>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/json/fields.h"
#include "sdk/json/parse.h"

namespace sdk::rest {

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

// A reply body held as it arrived, in pieces. Parsing it lets go of each
// piece as soon as it has been read, so a long reply and the records it
// decodes into are not held at once; the parser reads the text repaired
// (sdk/json/text_repair.h), TakeText() takes the bytes as they came.
class ReplyBody final : public json::Pieces {
 public:
  void Append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // Parsing keeps every piece, for a body whose text may be wanted after.
  void KeepWhileParsing() { keep_ = true; }
  // The whole body as it came, the pieces let go of one by one as they are
  // joined; the body is empty afterwards.
  std::string TakeText();

  // The pieces from the first on, each handed once.
  std::string_view Next() override;
  bool More() const override { return keep_ ? next_ < pieces_.size() : pieces_.size() > (handed_ ? 1 : 0); }

 private:
  std::deque<std::string> pieces_;
  std::size_t size_ = 0;
  bool keep_ = false;
  std::size_t next_ = 0;  // the next piece to hand, when they are kept
  bool handed_ = false;   // the front piece was handed, when they are not
};

inline std::size_t TextSize(const ReplyBody& body) { return body.size(); }
inline std::size_t TextSize(std::string_view text) { return text.size(); }

// How a reply is parsed: mended text, at most kMaxRecordValues values a record.
template <class Text>
Result<nlohmann::json> ParseReply(Text& text, const json::ElementHandler* elements = nullptr) {
  return json::ParseJSON(text, {.repairText = true, .maxRecordValues = kMaxRecordValues, .elements = elements});
}

// Parses the text and decodes it into the record. A syntax error leaves the
// record as it was; a value of the wrong kind is reported after every other
// field was filled.
template <class Text, class T>
Error DecodeJSONText(Text&& text, T& out) {
  using json::FromJSON;
  Result<nlohmann::json> document = ParseReply(text);
  if (!document.ok()) return document.error();
  return FromJSON(document.value(), out);
}

// As above, for a list: its elements are decoded one by one as they are
// parsed, to the same records. The first element that does not decode ends
// the decode with its error, so a list that fails holds no more than the
// records before it.
template <class Text, json::RecordList L>
Error DecodeJSONText(Text&& text, L& out) {
  using json::FromJSON;
  L list;
  Error failed;
  const std::size_t most = MaxListRecords(TextSize(text), sizeof(typename L::value_type));
  const json::ElementHandler elements = [&](nlohmann::json&& element) {
    if (list.size() >= most) {
      failed = Errorf("response body holds more than %d records", most);
      return false;
    }
    failed = FromJSON(element, list.emplace_back());
    return !failed;
  };
  Result<nlohmann::json> document = ParseReply(text, &elements);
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
