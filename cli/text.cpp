/*
 * Trimming is delegated to the terminal library; characters are counted as UTF-8 lead bytes.
 */
#include "cli/text.h"

#include "sdk/terminal/space.h"

namespace cli {

std::string_view TrimSpace(std::string_view text) { return sdk::terminal::TrimSpace(text); }

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Bytes 10xxxxxx continue a sequence, so "é" (C3 A9) counts once.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace cli
