// A chainable HTTP request description, built into a wire request on demand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/rest/header.h"
#include "sdk/rest/http.h"
#include "sdk/rest/io.h"
#include "sdk/rest/url.h"

namespace sdk::rest {

// A file of a multipart body.
struct File {
  std::string Name;                 // sent as the part's file name
  std::shared_ptr<Reader> Content;  // closed after use when it is a Closer
  std::string Type;                 // empty: "application/octet-stream"
};

class Request {
 public:
  explicit Request(std::string rawUrl) : rawUrl_(std::move(rawUrl)) {}

  Request& Method(std::string method);
  // Header names are kept in canonical form.
  Request& Add(std::string_view name, std::string value);
  Request& Set(std::string_view name, std::string value);
  Request& Query(const std::string& name, std::string value);
  Request& Field(const std::string& name, std::string value);
  Request& File(const std::string& fieldName, sdk::rest::File file);

  // The custom body: text or bytes unchanged, a stream read while sending,
  // nothing, or any record that converts to JSON (encoded at every Build).
  Request& Body(std::string text);
  Request& Body(const char* text) { return Body(std::string(text)); }
  Request& Body(const std::vector<std::uint8_t>& bytes);
  Request& Body(std::shared_ptr<Reader> stream);
  Request& Body(std::nullptr_t);
  template <class T>
  requires(std::is_constructible_v<nlohmann::ordered_json, const T&> && !std::is_same_v<T, std::string> &&
           !std::is_same_v<T, std::string_view> && !std::is_array_v<T> && !std::is_pointer_v<T> &&
           !std::is_null_pointer_v<T> &&
           !std::is_same_v<T, std::vector<std::uint8_t>>) Request& Body(const T& record) {
    body_ = RecordBody{[record]() { return nlohmann::ordered_json(record); }};
    return *this;
  }

  // A new wire request from the current fields; may be called repeatedly.
  Result<HTTPRequest> Build() const;

  const std::string& method() const { return method_; }
  const std::string& rawUrl() const { return rawUrl_; }
  const sdk::rest::Header& header() const { return header_; }

 private:
  struct RecordBody {
    std::function<nlohmann::ordered_json()> make;
  };
  using BodyValue = std::variant<std::monostate, std::string, std::shared_ptr<Reader>, RecordBody>;

  Error BuildMultipart(HTTPRequest& out) const;

  std::string method_ = "GET";
  std::string rawUrl_;
  sdk::rest::Header header_;
  std::map<std::string, std::vector<std::string>> queryParams_;
  Values formParams_;
  std::map<std::string, std::vector<sdk::rest::File>> files_;
  BodyValue body_;
};

Request NewRequest(std::string url);
Request GetRequest(std::string url);
Request PostRequest(std::string url);

// Backslashes and double quotes escaped with a backslash, for quoted
// multipart header values.
std::string EscapeQuotes(std::string_view text);

}  // namespace sdk::rest
