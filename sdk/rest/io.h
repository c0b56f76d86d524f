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

class Writer {
 public:
  virtual ~Writer() = default;
  virtual Error Write(std::string_view data) = 0;
};

class StringReader final : public Reader {
 public:
  explicit StringReader(std::string data) : data_(std::move(data)) {}
  Result<std::size_t> Read(char* buffer, std::size_t size) override;

 private:
  std::string data_;
  std::size_t offset_ = 0;
};

class StringWriter final : public Writer {
 public:
  Error Write(std::string_view data) override {
    data_.append(data);
    return {};
  }
  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// Reads the whole stream, at most limit bytes; more is an error.
Result<std::string> ReadAll(Reader& reader, std::size_t limit);
// Closes the stream when it can be closed.
Error CloseIfCloser(Reader& reader);

}  // namespace sdk::rest
