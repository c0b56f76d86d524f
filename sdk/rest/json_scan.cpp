/*
 * Finds, across any number of chunks, where the first JSON value of a stream ends, so a reader can
 * stop taking bytes there. Feed carries its state from call to call, moving from start into a
 * container, string or scalar state and then to done. Brackets and braces are counted, not
 * matched, so the scan finds where a value stops, not whether it is valid; judging that is left to
 * the parser.
 */
#include "sdk/rest/json_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sdk::rest {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that can go on a number or a literal such as true or 1e-5; a scalar ends at the first byte
// outside this set.
bool IsScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
         c == '.';
}

// The first quote or backslash in [from, stop), or stop: sixteen bytes at a
// step, since strings make up most of a reply.
const char* QuoteOrBackslash(const char* from, const char* stop) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (stop - from >= 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // One bit per byte, set where the byte is a quote or backslash; counting trailing zeros gives
    // the first such byte, so a mask of 0x20 returns from + 5.
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)));
    if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    from += 16;
  }
#endif
  while (from != stop && *from != '"' && *from != '\\') ++from;
  return from;
}

}  // namespace

std::size_t FirstValueScanner::Feed(std::string_view chunk) {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    char c = chunk[i];
    switch (state_) {
      case State::kStart:
        if (IsSpace(c)) break;
        if (c == '{' || c == '[') {
          state_ = State::kContainer;
          // Depth counts the opening bracket itself, so the value ends when depth returns to zero.
          depth_ = 1;
        } else if (c == '"') {
          state_ = State::kString;
        } else if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
          state_ = State::kScalar;
        } else {
          // Not JSON: the decoder reports it from this one byte.
          state_ = State::kDone;
          return i + 1;
        }
        break;
      case State::kContainer:
        // Brackets inside strings must not count, so the string and escape flags stay in force
        // between chunks.
        if (inString_) {
          if (escaped_) {
            escaped_ = false;
          } else if (c == '\\') {
            escaped_ = true;
          } else if (c == '"') {
            inString_ = false;
          } else {
            // The plain rest of the string in one step: strings make up most of a reply.
            const char* stop = QuoteOrBackslash(chunk.data() + i + 1, chunk.data() + chunk.size());
            // Lands one byte before the stop so that the loop's ++i reaches the quote or
            // backslash; with neither in the chunk the loop ends with inString_ still set.
            i = static_cast<std::size_t>(stop - chunk.data()) - 1;
          }
        } else if (c == '"') {
          inString_ = true;
        } else if (c == '{' || c == '[') {
          ++depth_;
        } else if (c == '}' || c == ']') {
          if (--depth_ == 0) {
            state_ = State::kDone;
            return i + 1;
          }
        }
        break;
      case State::kString:
        if (escaped_) {
          escaped_ = false;
        } else if (c == '\\') {
          escaped_ = true;
        } else if (c == '"') {
          state_ = State::kDone;
          return i + 1;
        }
        break;
      case State::kScalar:
        if (!IsScalarChar(c)) {
          state_ = State::kDone;
          // The byte that ends a scalar is not part of it: "12.5e3, 4" yields 6.
          return i;
        }
        break;
      case State::kDone:
        return i;
    }
  }
  // The whole chunk belongs to the value while it goes on, or while only whitespace has been seen.
  return chunk.size();
}

}  // namespace sdk::rest
