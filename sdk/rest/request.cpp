/*
 * Request gathers a method, headers, query parameters, form fields, files and a custom body
 * through setters that each return the same object for chaining. Build reads these fields without
 * changing them and produces an HTTPRequest. It merges any added query parameters into the URL and
 * picks one body kind by precedence: files (through BuildMultipart) first, then form fields, then
 * the custom body. It then checks the method and the URL. BuildMultipart draws a fresh random
 * boundary on every call and closes every file content whether or not it was read.
 */
#include "sdk/rest/request.h"

#include "sdk/rest/random.h"

namespace sdk::rest {
namespace {

// Thirty random bytes become sixty lowercase hex digits, high nibble first, so byte 0xa7 yields
// "a7"; a FillRandom failure is passed back as the result's error.
Result<std::string> RandomBoundary() {
  unsigned char bytes[30];
  if (Error err = FillRandom(bytes, sizeof bytes)) return err;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

// Each backslash or double quote gets a backslash in front, so a"b becomes a\"b; the reserve is
// only a lower bound, since escapes make the output longer.
std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

Request& Request::Method(std::string method) {
  method_ = std::move(method);
  return *this;
}

Request& Request::Add(std::string_view name, std::string value) {
  header_.Add(name, std::move(value));
  return *this;
}

Request& Request::Set(std::string_view name, std::string value) {
  header_.Set(name, std::move(value));
  return *this;
}

Request& Request::Query(const std::string& name, std::string value) {
  // Values under one name are kept in call order; Field and File append the same way.
  queryParams_[name].push_back(std::move(value));
  return *this;
}

Request& Request::Field(const std::string& name, std::string value) {
  formParams_[name].push_back(std::move(value));
  return *this;
}

Request& Request::File(const std::string& fieldName, sdk::rest::File file) {
  files_[fieldName].push_back(std::move(file));
  return *this;
}

Request& Request::Body(std::string text) {
  body_ = std::move(text);
  return *this;
}

Request& Request::Body(const std::vector<std::uint8_t>& bytes) {
  body_ = std::string(bytes.begin(), bytes.end());
  return *this;
}

Request& Request::Body(std::shared_ptr<Reader> stream) {
  // A null stream clears the body rather than storing an empty pointer, so Build leaves BodyStream
  // unset.
  body_ = stream ? BodyValue(std::move(stream)) : BodyValue();
  return *this;
}

Request& Request::Body(std::nullptr_t) {
  body_ = std::monostate();
  return *this;
}

Error Request::BuildMultipart(HTTPRequest& out) const {
  std::string body;
  Error failure;
  // A boundary failure is only recorded here, so the file loops skip all work but the close loop
  // still runs before it is returned; the boundary is dereferenced only once no failure is
  // recorded.
  auto boundary = RandomBoundary();
  if (!boundary.ok()) failure = boundary.error();
  auto startPart = [&](const std::string& headers) {
    // The first part has no leading CRLF; for later parts the CRLF ends the previous content.
    // Headers end in CRLF, and the extra CRLF makes the blank line before content.
    body += body.empty() ? "--" : "\r\n--";
    body += *boundary + "\r\n" + headers + "\r\n";
  };
  for (const auto& [name, files] : files_) {
    for (const sdk::rest::File& file : files) {
      // The break leaves only the inner loop, but every later file also breaks at once here, so
      // nothing more is appended after a failure.
      if (failure) break;
      std::string type = file.Type.empty() ? "application/octet-stream" : file.Type;
      startPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(name) + "\"; filename=\"" +
                EscapeQuotes(file.Name) + "\"\r\nContent-Type: " + type + "\r\n");
      // A file without content still gets its part headers, with an empty content.
      if (!file.Content) continue;
      auto content = ReadAll(*file.Content);
      if (!content.ok()) {
        failure = content.error();
        break;
      }
      body += *content;
    }
  }
  // Every content is closed, whether assembling got to it or not.
  for (const auto& [name, files] : files_) {
    for (const sdk::rest::File& file : files) {
      if (file.Content) CloseIfCloser(*file.Content);
    }
  }
  if (failure) return failure;
  // Form fields come after all files, with names in map order and each name's values in call
  // order.
  for (const auto& [name, values] : formParams_) {
    for (const std::string& value : values) {
      startPart("Content-Disposition: form-data; name=\"" + EscapeQuotes(name) + "\"\r\n");
      body += value;
    }
  }
  // The closing delimiter adds "--" after the boundary and ends the body.
  body += "\r\n--" + *boundary + "--\r\n";
  // Set replaces any Content-Type the caller gave.
  out.Header.Set("Content-Type", "multipart/form-data; boundary=" + *boundary);
  out.Body = std::move(body);
  return {};
}

Result<HTTPRequest> Request::Build() const {
  HTTPRequest out;
  // An explicit empty method falls back to GET.
  out.Method = method_.empty() ? "GET" : method_;
  out.URL = rawUrl_;
  out.Header = header_;

  // The URL is parsed and rebuilt only when parameters were added; otherwise it is kept byte for
  // byte. Added values go after the existing values of the same name, and EncodeValues re-encodes
  // the whole query.
  if (!rawUrl_.empty() && !queryParams_.empty()) {
    auto parsed = ParseURL(rawUrl_);
    if (!parsed.ok()) return parsed.error();
    URL& url = parsed.value();
    Values query = ParseQuery(url.RawQuery);
    for (const auto& [name, values] : queryParams_) {
      auto& list = query[name];
      list.insert(list.end(), values.begin(), values.end());
    }
    url.RawQuery = EncodeValues(query);
    url.ForceQuery = false;
    out.URL = url.String();
  }

  // Only one body kind is used: files override form fields, and either one overrides any custom
  // body.
  if (!files_.empty()) {
    if (Error err = BuildMultipart(out)) return err;
  } else if (!formParams_.empty()) {
    out.Header.Set("Content-Type", "application/x-www-form-urlencoded");
    out.Body = EncodeValues(formParams_);
  } else if (const auto* text = std::get_if<std::string>(&body_)) {
    // An empty text body leaves Body unset, the same as having no body.
    if (!text->empty()) out.Body = *text;
  } else if (const auto* stream = std::get_if<std::shared_ptr<Reader>>(&body_)) {
    out.BodyStream = *stream;
  } else if (const auto* record = std::get_if<RecordBody>(&body_)) {
    // The record's JSON is built anew at each Build; a dump failure, such as invalid UTF-8,
    // becomes an error instead of escaping as an exception.
    try {
      out.Body = record->make().dump();
    } catch (const std::exception& e) {
      return Errorf("Invalid JSON request: %v", e.what());
    }
  }

  // The method is checked after the body is built; each character must be a token character, so
  // "GE T" fails on its space.
  for (char c : out.Method) {
    if (!IsTokenChar(c)) return Errorf("net/http: invalid method %q", out.Method);
  }
  // The final URL is parsed again even when left unchanged, so a bad URL fails here even without
  // query parameters.
  if (auto url = ParseURL(out.URL); !url.ok()) return url.error();
  return out;
}

Request NewRequest(std::string url) { return Request(std::move(url)); }
Request GetRequest(std::string url) { return NewRequest(std::move(url)).Method("GET"); }
Request PostRequest(std::string url) { return NewRequest(std::move(url)).Method("POST"); }

}  // namespace sdk::rest
