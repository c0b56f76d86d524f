#include "sdk/rest/url.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "sdk/rest/user_info.h"

namespace sdk::rest {
namespace {

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

// The URL's user information stays hidden however the parser took it apart.
Error ParseError(std::string_view raw, std::string_view reason) {
  return Error::New(
      HideUserInfo(Sprintf("parse %q: %s", std::string(raw), std::string(reason)), {std::string(raw)}));
}

// Characters a host part may hold (RFC 3986 reg-name, IP literals, port).
bool IsHostChar(unsigned char c) {
  return std::isalnum(c) || c >= 0x80 || (c != '\0' && std::strchr("-._~!$&'()*+,;=:[]%", c) != nullptr);
}

Error CheckHost(std::string_view raw, std::string_view host) {
  for (unsigned char c : host) {
    if (!IsHostChar(c))
      return ParseError(raw,
                        Sprintf("invalid character %q in host name", std::string(1, static_cast<char>(c))));
  }
  // A port follows the last colon outside an IP literal.
  std::size_t close = host.rfind(']');
  std::size_t colon = host.rfind(':');
  if (colon == std::string_view::npos || (close != std::string_view::npos && colon < close)) return {};
  for (char c : host.substr(colon + 1)) {
    if (c < '0' || c > '9')
      return ParseError(raw, Sprintf("invalid port %q after host", std::string(host.substr(colon))));
  }
  return {};
}

}  // namespace

Result<URL> ParseURL(std::string_view raw) {
  for (unsigned char c : raw) {
    if (c < 0x20 || c == 0x7f) return ParseError(raw, "net/url: invalid control character in URL");
  }
  URL url;
  std::string_view rest = raw;
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.Fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  // Scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  for (std::size_t i = 0; i < rest.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(rest[i]);
    if (std::isalpha(c)) continue;
    if ((std::isdigit(c) || c == '+' || c == '-' || c == '.') && i > 0) continue;
    if (c == ':') {
      if (i == 0) return ParseError(raw, "missing protocol scheme");
      url.Scheme = rest.substr(0, i);
      rest = rest.substr(i + 1);
    }
    break;
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.RawQuery = rest.substr(q + 1);
    url.ForceQuery = url.RawQuery.empty();
    rest = rest.substr(0, q);
  }
  if (!url.Scheme.empty() && !rest.empty() && rest.front() != '/') {
    url.Opaque = rest;
    return url;
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.UserInfo = authority.substr(0, at);
      authority = authority.substr(at + 1);
    }
    if (Error err = CheckHost(raw, authority)) return err;
    url.Host = authority;
    url.HasAuthority = true;
  } else if (url.Scheme.empty()) {
    std::string_view first = rest.substr(0, rest.find('/'));
    if (first.find(':') != std::string_view::npos) {
      return ParseError(raw, "first path segment in URL cannot contain colon");
    }
  }
  url.Path = rest;
  return url;
}

std::string URL::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (!Opaque.empty()) {
    out += Opaque;
  } else {
    if (HasAuthority || !Host.empty() || !UserInfo.empty()) {
      out += "//";
      if (!UserInfo.empty()) out += UserInfo + "@";
      out += Host;
    }
    if (!Path.empty() && Path.front() != '/' && !Host.empty()) out += '/';
    out += Path;
  }
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + Fragment;
  return out;
}

std::string URL::RequestURI() const {
  std::string out = Opaque.empty() ? Path : Opaque;
  if (out.empty()) out = "/";
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  return out;
}

std::string QueryEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<std::string> QueryUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      const char* digits = text.data() + i + 1;
      unsigned char byte = 0;
      if (i + 2 >= text.size() || std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
        return Errorf("invalid URL escape %q", std::string(text.substr(i, 3)));
      }
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Values ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    std::size_t eq = pair.find('=');
    auto key = QueryUnescape(pair.substr(0, eq));
    auto value = QueryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!key.ok() || !value.ok()) continue;
    values[*key].push_back(*value);
  }
  return values;
}

std::string EncodeValues(const Values& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    std::string key = QueryEscape(name);
    for (const std::string& value : list) {
      if (!out.empty()) out += '&';
      out += key + "=" + QueryEscape(value);
    }
  }
  return out;
}

std::string CleanPath(std::string_view path) {
  // The lexical normal form of a POSIX path is the same clean, but for the
  // trailing slash it keeps and a run of slashes alone.
  if (path.find_first_not_of('/') == std::string_view::npos) return path.empty() ? "." : "/";
  std::string out = std::filesystem::path(path).lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

std::string JoinPath(const std::vector<std::string>& elements) {
  std::string joined;
  for (const std::string& e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += e;
  }
  return joined.empty() ? "" : CleanPath(joined);
}

}  // namespace sdk::rest
