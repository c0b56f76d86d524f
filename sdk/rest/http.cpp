/*
 * Formats the exchange types for error and log texts, and writes an outgoing request as its head
 * would appear on the wire. TitleMethod gives TransportError messages the method in title case.
 * DumpRequestOut writes the request line, then Host, then the body framing line, then the
 * remaining header lines. CheckHeaderFields looks for header names and values that would break
 * that framing.
 */
#include "sdk/rest/http.h"

#include "sdk/rest/url.h"
#include "sdk/rest/user_info.h"

namespace sdk::rest {
namespace {

std::string TitleMethod(const std::string& method) {
  std::string out = method;
  for (std::size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    // Only ASCII letters change, so "POST" and "post" both become "Post".
    if (i == 0 && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

FormattedRecord Response::ToRecord() const {
  std::string plain = Sprintf("&{%s %d %s}", Status, StatusCode, Proto);
  std::string named = Sprintf("&{Status:%s StatusCode:%d Proto:%s}", Status, StatusCode, Proto);
  std::string detailed =
      Sprintf("&rest.Response{Status:%q, StatusCode:%d, Proto:%q}", Status, StatusCode, Proto);
  return FormattedRecord{plain, named, detailed, "*rest.Response"};
}

std::string TransportError::Message() const {
  return Sprintf("%s %q: %s", TitleMethod(method_), url_, cause_);
}

std::string TransportError::Detailed() const {
  return Sprintf("&url.Error{Op:%q, URL:%q, Err:%q}", TitleMethod(method_), url_, cause_);
}

Result<std::string> DumpRequestOut(const HTTPRequest& request) {
  auto url = ParseURL(request.URL);
  if (!url.ok()) return url.error();
  if (url->Host.empty()) return Errorf("dump request: no host in URL %q", HideUserInfo(request.URL, {request.URL}));
  std::string out = request.Method + " " + url->RequestURI() + " HTTP/1.1\r\n";
  std::string host = url->Host;
  // Has treats an empty value as absent, so an empty Host header falls back to the URL's host.
  if (request.Header.Has("Host")) host = request.Header.Get("Host");
  out += "Host: " + host + "\r\n";
  // A held body has a known length; a stream's length is unknown, so it is announced as chunked;
  // with neither, no framing line is written.
  if (request.Body) {
    out += "Content-Length: " + std::to_string(request.Body->size()) + "\r\n";
  } else if (request.BodyStream) {
    out += "Transfer-Encoding: chunked\r\n";
  }
  for (const auto& [name, values] : request.Header) {
    // Host was already written first, so this skip keeps the head to one Host line; the other
    // names come out in the map's sorted order, one line per value.
    if (name == "Host") continue;
    for (const std::string& value : values) {
      out += name;
      out += ": ";
      out += value;
      out += "\r\n";
    }
  }
  out += "\r\n";
  return out;
}

Error CheckHeaderFields(const Header& header) {
  for (const auto& [name, values] : header) {
    bool validName = !name.empty();
    // An empty name is invalid, and so is a name with any non-token character.
    for (char c : name) validName = validName && IsTokenChar(c);
    if (!validName) return Errorf("net/http: invalid header field name %q", name);
    for (const std::string& value : values) {
      // The explicit length of 3 puts the NUL into the set; a plain literal would end before it.
      if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return Errorf("net/http: invalid header field value for %q", name);
      }
    }
  }
  return {};
}

}  // namespace sdk::rest
