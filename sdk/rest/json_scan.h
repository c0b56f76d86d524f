// Finds where the first JSON value of a stream ends, so that nothing after it
// needs to be read.
#pragma once

#include <cstddef>
#include <string_view>

namespace sdk::rest {

class FirstValueScanner {
 public:
  // Consumes a chunk; returns how many of its bytes belong to the text up to
  // the end of the first value (all of them while the value goes on).
  std::size_t Feed(std::string_view chunk);
  bool Complete() const { return state_ == State::kDone; }
  // True while only whitespace has been seen.
  bool Empty() const { return state_ == State::kStart; }

 private:
  enum class State { kStart, kContainer, kString, kScalar, kDone };
  // Inside a container, steps over a block of 64 bytes at once when it holds
  // no backslash and cannot close the first value; false leaves the block to
  // the byte-by-byte scan.
  bool SkipBlock(const char* block);

  State state_ = State::kStart;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
};

}  // namespace sdk::rest
