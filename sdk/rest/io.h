// Byte streams for request bodies, multipart files and raw reply bodies.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"

namespace sdk::rest {

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to size bytes into buffer; 0 means the end of the stream.
  virtual Result<std::size_t> Read(char* buffer, std::size_t size) = 0;
};

// A stream that holds a resource; the layer closes it after use.
class Closer {
 public:
  virtual ~Closer() = default;
  virtual Error Close() = 0;
};

// Reads the whole stream.
Result<std::string> ReadAll(Reader& reader);
// Closes the stream when it can be closed.
Error CloseIfCloser(Reader& reader);

}  // namespace sdk::rest
