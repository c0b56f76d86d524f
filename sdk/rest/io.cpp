#include "sdk/rest/io.h"

#include <algorithm>
#include <cstring>

namespace sdk::rest {

Result<std::size_t> StringReader::Read(char* buffer, std::size_t size) {
  std::size_t n = std::min(size, data_.size() - offset_);
  if (n > 0) std::memcpy(buffer, data_.data() + offset_, n);
  offset_ += n;
  return n;
}

Result<std::string> ReadAll(Reader& reader, std::size_t limit) {
  std::string out;
  char buffer[16384];
  while (true) {
    auto n = reader.Read(buffer, sizeof buffer);
    if (!n.ok()) return n.error();
    if (*n == 0) return out;
    if (out.size() + *n > limit) return Errorf("stream exceeds the limit of %d bytes", limit);
    out.append(buffer, *n);
  }
}

Error CloseIfCloser(Reader& reader) {
  if (auto* closer = dynamic_cast<Closer*>(&reader)) return closer->Close();
  return {};
}

}  // namespace sdk::rest
