/*
 * Cuts a text at every separator byte into views into the original text, so the parts are valid
 * only while that text lives.
 */
#include "sdk/format/split.h"

namespace sdk {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace sdk
