#include "sdk/rest/value_ends.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sdk::rest {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)));
    if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
    from += 16;
  }
#endif
  while (from != stop && *from != '"' && *from != '\\') ++from;
  return from;
}

constexpr std::size_t kBlock = 64;

#if defined(__SSE2__)
// Bit k set when byte k of the two vectors is the same.
std::uint64_t Equal(__m128i a, __m128i b) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}
#endif

// The bits set in mask; blocks hold few brackets, so one step a bit.
int Count(std::uint64_t mask) {
  int n = 0;
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

}  // namespace

bool ValueEnds::SkipBlock(const char* block, std::size_t at) {
#if defined(__SSE2__)
  // Bit k of each mask stands for byte k. '{' and '[' differ only in the bit
  // 0x20, as do '}' and ']'.
  std::uint64_t quotes = 0, backslashes = 0, opens = 0, closes = 0;
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i fold = _mm_set1_epi8(0x20);
  for (std::size_t k = 0; k < 4; ++k) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const __m128i folded = _mm_or_si128(s, fold);
    const auto shift = static_cast<unsigned>(16 * k);
    quotes |= Equal(s, quote) << shift;
    backslashes |= Equal(s, backslash) << shift;
    opens |= Equal(folded, open) << shift;
    closes |= Equal(folded, close) << shift;
  }
  if (backslashes != 0) return false;
  // Bit k set when byte k lies inside a string (its opening quote included):
  // the running parity of the quotes before it, and the one open on entry.
  std::uint64_t inside = quotes;
  for (unsigned shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
  if (inString_) inside = ~inside;
  const int closed = Count(closes & ~inside);
  // Could the depth reach zero in here? Then the byte scan finds where.
  if (closed >= depth_) return false;
  if (noteEnds_ && closed > 0) {
    // Bracket by bracket, in order: where does the depth come back to one?
    const std::uint64_t brackets = (opens | closes) & ~inside;
    for (std::uint64_t m = brackets; m != 0; m &= m - 1) {
      const auto k = static_cast<unsigned>(__builtin_ctzll(m));
      if (((opens >> k) & 1U) != 0) {
        ++depth_;
      } else if (--depth_ == 1) {
        ends_.push_back(offset_ + at + k);
      }
    }
  } else {
    depth_ += Count(opens & ~inside) - closed;
  }
  inString_ = (inside >> 63U) != 0;
  return true;
#else
  (void)block;
  (void)at;
  return false;
#endif
}

std::size_t ValueEnds::Feed(std::string_view chunk) {
  const std::size_t taken = FeedChunk(chunk);
  offset_ += taken;
  return taken;
}

std::size_t ValueEnds::FeedChunk(std::string_view chunk) {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    // Whole blocks first: a long reply is nearly all plain strings and keys.
    while (state_ == State::kContainer && !escaped_ && chunk.size() - i >= kBlock &&
           SkipBlock(chunk.data() + i, i)) {
      i += kBlock;
    }
    if (i == chunk.size()) break;
    char c = chunk[i];
    switch (state_) {
      case State::kStart:
        if (IsSpace(c)) break;
        if (c == '{' || c == '[') {
          state_ = State::kContainer;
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
          if (depth_ == 1 && noteEnds_) ends_.push_back(offset_ + i);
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
          return i;
        }
        break;
      case State::kDone:
        return i;
    }
  }
  return chunk.size();
}

}  // namespace sdk::rest
