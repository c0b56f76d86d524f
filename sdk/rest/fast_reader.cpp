#include "sdk/rest/fast_reader.h"

#include <rapidjson/reader.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sdk::rest {
namespace {

// Deeper texts go to the document decoder, which enforces the real cap; no
// reply of the service nests more than a few levels.
constexpr int kFlatDepth = 64;

bool Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Length of the UTF-8 sequence at text[i], 0 when it is ill-formed.
std::size_t SequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < n || p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (!Continuation(p[k])) return 0;
  }
  return n;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The document decoder refuses a \u escape of a low surrogate that does not
// follow a high one; the fast reader would let it through. Escapes are rare
// in replies, so any escaped low surrogate sends the text down that path.
bool EscapesLowSurrogate(std::string_view text) {
  std::size_t i = text.find('\\');
  while (i != std::string_view::npos && i + 1 < text.size()) {
    if (text[i + 1] == 'u' && i + 5 < text.size()) {
      int value = 0;
      for (std::size_t k = i + 2; k < i + 6; ++k) value = value * 16 + HexValue(text[k]);
      if (value >= 0xDC00 && value <= 0xDFFF) return true;
    }
    i = text.find('\\', i + 2);
  }
  return false;
}

// Reads the text and writes every decoded string into a scratch buffer, one
// string at a time, the way the reader's in-place mode writes into the text
// itself; the text stays untouched. The end of the text reads as NUL, which
// the reader takes for the end of input (the text holds no NUL of its own).
class ScratchStream {
 public:
  using Ch = char;
  ScratchStream(std::string_view text, char* scratch)
      : head_(text.data()), src_(text.data()), end_(text.data() + text.size()), scratch_(scratch) {}

  Ch Peek() const { return src_ != end_ ? *src_ : '\0'; }
  Ch Take() { return src_ != end_ ? *src_++ : '\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(src_ - head_); }

  // Copies the plain run of a string up to its next quote, backslash,
  // control byte or the end of the text, sixteen bytes at a step where it can.
  void CopyPlain() {
    const Ch* p = src_;
    Ch* d = dst_;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    while (end_ - p >= 16) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)),
                                        _mm_cmpeq_epi8(_mm_max_epu8(s, control), control));
      // The scratch buffer has room: a string's copy never runs ahead of its text.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s);
      if (const int mask = _mm_movemask_epi8(stop); mask != 0) {
        const int n = __builtin_ctz(static_cast<unsigned>(mask));
        src_ = p + n;
        dst_ = d + n;
        return;
      }
      p += 16;
      d += 16;
    }
#endif
    while (p != end_ && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) *d++ = *p++;
    src_ = p;
    dst_ = d;
  }

  Ch* PutBegin() { return dst_ = scratch_; }
  void Put(Ch c) { *dst_++ = c; }
  std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(dst_ - begin); }
  void Flush() {}

 private:
  const Ch* head_;
  const Ch* src_;
  const Ch* end_;
  Ch* scratch_;
  Ch* dst_ = nullptr;
};

class FlatHandler final : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatHandler> {
 public:
  FlatHandler(std::span<const std::string_view> keys, FlatSink& sink) : keys_(keys), sink_(sink) {}

  bool Null() { return depth_ >= 1; }
  bool Bool(bool value) {
    if (!scalar()) return false;
    return field_ < 0 || sink_.Flag(static_cast<std::size_t>(field_), value);
  }
  bool Int(int /*value*/) { return IgnoredNumber(); }
  bool Uint(unsigned /*value*/) { return IgnoredNumber(); }
  bool Int64(std::int64_t /*value*/) { return IgnoredNumber(); }
  bool Uint64(std::uint64_t /*value*/) { return IgnoredNumber(); }
  // The document decoder refuses a number that overflows a double; the fast
  // reader rounds differently near the limit, so large ones are left to it.
  bool Double(double value) { return IgnoredNumber() && std::fabs(value) < 1e300; }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    if (!scalar()) return false;
    return field_ < 0 || sink_.Text(static_cast<std::size_t>(field_), std::string_view(text, length));
  }
  // A field that holds an object or an array is left to the document decoder.
  bool StartObject() { return field_ < 0 && Open(); }
  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    if (depth_ != 1) return true;
    const std::string_view key(text, length);
    field_ = -1;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == key) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if ((seen_ & bit) != 0) return false;
        seen_ |= bit;
        field_ = static_cast<int>(i);
        return true;
      }
      if (EqualFold(keys_[i], key)) return false;
    }
    return true;
  }
  bool EndObject(rapidjson::SizeType /*members*/) { return Close(); }
  // The record itself is never an array.
  bool StartArray() { return depth_ >= 1 && field_ < 0 && Open(); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return Close(); }

 private:
  // A scalar where the record should be is left to the document decoder.
  bool scalar() const { return depth_ >= 1; }
  bool IgnoredNumber() const { return scalar() && field_ < 0; }
  bool Open() {
    if (depth_ == 1) field_ = -1;
    return ++depth_ <= kFlatDepth;
  }
  bool Close() {
    if (--depth_ <= 1) field_ = -1;
    return true;
  }

  std::span<const std::string_view> keys_;
  FlatSink& sink_;
  int depth_ = 0;
  // The field the next value belongs to, -1 for a member that is skipped.
  int field_ = -1;
  std::uint64_t seen_ = 0;
};

}  // namespace
}  // namespace sdk::rest

// The stream is copied into the reader's locals, as its own string streams are.
template <>
struct rapidjson::StreamTraits<sdk::rest::ScratchStream> {
  enum { copyOptimization = 1 };
};

// The reader's hook for copying the plain runs of strings in bulk, which it
// fills only for its own string streams; byte by byte, strings cost most of
// the reading.
template <>
template <>
inline void rapidjson::Reader::ScanCopyUnescapedString(sdk::rest::ScratchStream& is,
                                                       sdk::rest::ScratchStream& /*os, the same stream*/) {
  is.CopyPlain();
}

namespace sdk::rest {

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ValidUTF8WithoutNul(std::string_view text) {
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    // Sixteen bytes of ASCII at a time: nearly every reply is all ASCII.
    if (left >= 16) {
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      if (((a | b) & 0x8080808080808080ULL) == 0) {
        p += 16;
        left -= 16;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      --left;
      continue;
    }
    const std::size_t n = SequenceLength(p, left);
    if (n == 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

bool ReadFlatObject(std::string_view text, std::span<const std::string_view> keys, FlatSink& sink,
                    std::string& scratch) {
  // More fields than the reader's bit set holds, or more text than its offsets reach.
  if (keys.size() > 64 || text.size() >= std::numeric_limits<rapidjson::SizeType>::max()) return false;
  if (!ValidUTF8WithoutNul(text) || EscapesLowSurrogate(text)) return false;
  // A decoded string is never longer than its text.
  if (scratch.size() <= text.size()) scratch.resize(text.size() + 1);
  ScratchStream stream(text, scratch.data());
  FlatHandler handler(keys, sink);
  rapidjson::Reader reader;
  return !reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError();
}

}  // namespace sdk::rest
