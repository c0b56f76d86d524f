/*
 * Drains a Reader into one string in 16 KiB reads until a zero-length read, returning the first
 * read error, and closes readers that are also Closers.
 */
#include "sdk/rest/io.h"

namespace sdk::rest {

Result<std::string> ReadAll(Reader& reader) {
  std::string out;
  char buffer[16384];
  while (true) {
    auto n = reader.Read(buffer, sizeof buffer);
    if (!n.ok()) return n.error();
    if (*n == 0) return out;
    out.append(buffer, *n);
  }
}

Error CloseIfCloser(Reader& reader) {
  if (auto* closer = dynamic_cast<Closer*>(&reader)) return closer->Close();
  return {};
}

}  // namespace sdk::rest
