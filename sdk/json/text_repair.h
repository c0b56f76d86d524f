// Reply text made decodable whatever bytes a server put in its strings: a
// byte that is not part of well-formed UTF-8 becomes U+FFFD, and so does a
// \u escape of one half of a surrogate pair that stands without its other
// half (written \ufffd). Everything else passes unchanged, so a reply that is
// not JSON still fails to decode where it did.
#pragma once

#include <string>
#include <string_view>

namespace sdk::json {

class TextRepair {
 public:
  // The next piece of the text as repaired: the piece itself when nothing in
  // it needs mending, else out. Bytes at its end that may begin a sequence
  // the next piece completes are held back until then; last says no piece
  // follows.
  std::string_view Feed(std::string_view piece, bool last, std::string& out);

 private:
  std::string carry_;
};

// The whole text repaired at once.
std::string RepairedText(std::string_view text);

}  // namespace sdk::json
