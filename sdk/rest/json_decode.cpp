/*
 * Keeps a reply body as a queue of pieces: Append fills pieces of about 64 KiB, TakeText joins and
 * empties them, and Next hands them to the parser, either kept or freed once they have been read.
 */
#include "sdk/rest/json_decode.h"

namespace sdk::rest {

void ReplyBody::Append(std::string_view bytes) {
  constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;
  if (bytes.empty()) return;
  // A new piece starts only once the last one is full, so a single Append may push a piece past 64
  // KiB.
  if (pieces_.empty() || pieces_.back().size() >= kPieceBytes) pieces_.emplace_back().reserve(kPieceBytes);
  pieces_.back().append(bytes);
  size_ += bytes.size();
}

std::string ReplyBody::TakeText() {
  std::string text;
  text.reserve(size_);
  for (; !pieces_.empty(); pieces_.pop_front()) text += pieces_.front();
  size_ = 0;
  return text;
}

std::string_view ReplyBody::Next() {
  if (keep_) return next_ < pieces_.size() ? std::string_view(pieces_[next_++]) : std::string_view();
  // The piece handed last has been read: let go of it.
  if (handed_) pieces_.pop_front();
  handed_ = !pieces_.empty();
  return handed_ ? std::string_view(pieces_.front()) : std::string_view();
}

}  // namespace sdk::rest
