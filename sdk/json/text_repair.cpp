#include "sdk/json/text_repair.h"

#include "sdk/format/utf8.h"

namespace sdk::json {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\ufffd";

// The value of the four hex digits at text[at..], or -1.
long Hex4(std::string_view text, std::size_t at) {
  if (text.size() < at + 4) return -1;
  long value = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = text[k];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool High(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool Low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// How many bytes the sequence a lead byte begins would take; 0 when none.
std::size_t ExpectedLength(unsigned char lead) {
  return lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
}

}  // namespace

std::string_view TextRepair::Feed(std::string_view piece, bool last, std::string& out) {
  std::string joined;
  std::string_view text = piece;
  if (!carry_.empty()) {
    joined = std::move(carry_);
    joined.append(piece);
    carry_.clear();
    text = joined;
  }
  // Bytes before copied are written to out only once something is mended.
  bool mended = !joined.empty();
  std::size_t copied = 0;
  out.clear();
  auto mend = [&](std::size_t at, std::size_t length, std::string_view replacement) {
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    copied = at + length;
    mended = true;
  };
  // The rest from at on waits for the next piece.
  auto holdBack = [&](std::size_t at) {
    out.append(text.substr(copied, at - copied));
    carry_.assign(text.substr(at));
    copied = text.size();
    mended = true;
  };

  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      // An escape is read whole, so an escaped backslash is never the start
      // of another one.
      if (i + 1 >= text.size()) {
        if (!last) {
          holdBack(i);
          return out;
        }
        break;
      }
      if (text[i + 1] != 'u') {
        i += 2;
        continue;
      }
      if (text.size() < i + 6 && !last) {
        holdBack(i);
        return out;
      }
      const long unit = Hex4(text, i + 2);
      if (High(unit)) {
        if (text.size() < i + 12 && !last) {
          holdBack(i);
          return out;
        }
        const bool paired =
            text.size() >= i + 12 && text[i + 6] == '\\' && text[i + 7] == 'u' && Low(Hex4(text, i + 8));
        if (paired) {
          i += 12;
        } else {
          mend(i, 6, kReplacementEscape);
          i += 6;
        }
        continue;
      }
      if (Low(unit)) {
        mend(i, 6, kReplacementEscape);
        i += 6;
        continue;
      }
      i += unit < 0 ? 2 : 6;
      continue;
    }
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (const std::size_t n = UTF8SequenceLength(text.substr(i))) {
      i += n;
      continue;
    }
    // A sequence cut by the end of the piece may be whole with the next.
    const std::size_t expected = ExpectedLength(c);
    if (!last && expected > 0 && text.size() - i < expected) {
      bool prefix = true;
      for (std::size_t k = i + 1; k < text.size(); ++k)
        prefix = prefix && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
      if (prefix) {
        holdBack(i);
        return out;
      }
    }
    mend(i, 1, kReplacement);
    ++i;
  }
  if (!mended) return piece;
  out.append(text.substr(copied));
  return out;
}

std::string RepairedText(std::string_view text) {
  std::string out;
  std::string_view repaired = TextRepair().Feed(text, true, out);
  return repaired.data() == out.data() ? out : std::string(repaired);
}

}  // namespace sdk::json
