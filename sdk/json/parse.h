// The one JSON parser: replies, configuration files, catalogues and tokens
// are all read through it, with the caps that keep a hostile text from
// taking the stack or the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::json {

// Deeper texts are refused as they are parsed: writing them back, or
// walking them, would recurse that deep.
inline constexpr int kMaxNesting = 512;

// Receives each element of an outermost list as soon as it is parsed; the
// document keeps none of them, so a long list is never held as a tree. False
// stops the parse: the list has failed and nothing after it matters.
using ElementHandler = std::function<bool(nlohmann::json&& element)>;

// A number kept as its text (ParseOptions::keepNumberTexts) is a binary value
// of this subtype.
inline constexpr std::uint8_t kNumberTextSubtype = 0x4e;

struct ParseOptions {
  // Bytes that are not well-formed UTF-8, and lone surrogate escapes, read
  // as U+FFFD (text_repair.h) instead of failing the parse.
  bool repairText = false;
  // A number whose decoded value would not give its text back ("1.50",
  // "-0", "1e2") is held as that text, so that it is written back unchanged.
  // Only for a text parsed whole.
  bool keepNumberTexts = false;
  // More JSON values (members, elements and scalars) in one record (the
  // document, or one element of a list whose elements are handed over)
  // stop the parse.
  std::size_t maxRecordValues = std::numeric_limits<std::size_t>::max();
  const ElementHandler* elements = nullptr;
};

// A text handed to the parser piece by piece.
class Pieces {
 public:
  virtual ~Pieces() = default;
  // The next piece, valid until the next call; an empty one ends the text.
  virtual std::string_view Next() = 0;
  // Whether a piece follows the one handed last.
  virtual bool More() const = 0;
};

// Hands the offset of each byte outside strings to visit, which may move it
// on and returns false to stop.
template <class Visit>
void VisitOutsideStrings(std::string_view text, Visit&& visit) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (inString) {
      if (text[i] == '\\') {
        ++i;
      } else if (text[i] == '"') {
        inString = false;
      }
    } else if (text[i] == '"') {
      inString = true;
    } else if (!visit(i)) {
      return;
    }
  }
}

// Parses one JSON text; nothing but blanks may follow its value.
Result<nlohmann::json> ParseJSON(std::string_view text, const ParseOptions& options = {});
Result<nlohmann::json> ParseJSON(Pieces& text, const ParseOptions& options = {});

}  // namespace sdk::json
