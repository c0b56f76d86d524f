// Finds where the first JSON value of a stream ends, so that nothing after it
// needs to be read.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk::rest {

class ValueEnds {
 public:
  // Consumes a chunk; returns how many of its bytes belong to the text up to
  // the end of the first value (all of them while the value goes on).
  std::size_t Feed(std::string_view chunk);
  bool Complete() const { return state_ == State::kDone; }
  // True while only whitespace has been seen.
  bool Empty() const { return state_ == State::kStart; }

  // From now on, note where each element of the outermost container ends:
  // the offset, counted from the first byte fed, of the '}' or ']' that
  // closes it. Elements that are not containers are not noted.
  void NoteElementEnds() { noteEnds_ = true; }
  // The ends noted since the last call, in order.
  std::vector<std::size_t> TakeElementEnds() { return std::exchange(ends_, {}); }

 private:
  enum class State { kStart, kContainer, kString, kScalar, kDone };
  // Inside a container, steps over a block of 64 bytes at once when it holds
  // no backslash and cannot close the first value; false leaves the block to
  // the byte-by-byte scan.
  bool SkipBlock(const char* block, std::size_t at);
  std::size_t FeedChunk(std::string_view chunk);

  State state_ = State::kStart;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool noteEnds_ = false;
  // Bytes fed before the current chunk.
  std::size_t offset_ = 0;
  std::vector<std::size_t> ends_;
};

}  // namespace sdk::rest
