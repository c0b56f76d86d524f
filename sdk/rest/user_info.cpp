#include "sdk/rest/user_info.h"

#include <algorithm>
#include <cstdlib>

#include "sdk/trace/sanitize.h"

namespace sdk::rest {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Where the user information of a URL as the user typed it begins and ends:
// after "scheme://" (or at the start, as libcurl takes a proxy without a
// scheme) up to the last '@', since a host and port never hold one.
struct Span {
  std::size_t begin = 0, end = 0;
};

Span UserInfoOf(std::string_view url) {
  std::size_t scheme = url.find("://");
  std::size_t begin = scheme == std::string_view::npos ? 0 : scheme + 3;
  std::size_t at = url.rfind('@');
  if (at == std::string_view::npos || at < begin) return {};
  return {begin, at};
}

bool EndsAuthority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '`' ||
         static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string HideUserInfo(std::string_view text, const std::vector<std::string>& knownURLs) {
  std::string out(text);
  for (const std::string& url : knownURLs) {
    Span span = UserInfoOf(url);
    if (span.end == span.begin) continue;
    std::string_view info = std::string_view(url).substr(span.begin, span.end - span.begin);
    ReplaceAll(out, url, url.substr(0, span.begin) + std::string(trace::kPrivateDataPlaceholder) + url.substr(span.end));
    // A message may quote the password alone, or the URL as libcurl took it
    // apart at an unencoded character. Pieces shorter than four would mask
    // common words instead.
    std::vector<std::string_view> pieces{info};
    auto addPieces = [&pieces](std::string_view text) {
      for (std::size_t from = 0; from < text.size();) {
        std::size_t to = std::min(text.find_first_of("#/?@ ", from), text.size());
        pieces.push_back(text.substr(from, to - from));
        from = to + 1;
      }
    };
    addPieces(info);
    // The password alone, and its pieces: a parser quotes what it took for
    // a port.
    if (std::size_t colon = info.find(':'); colon != std::string_view::npos) {
      pieces.push_back(info.substr(colon + 1));
      addPieces(info.substr(colon + 1));
    }
    std::sort(pieces.begin(), pieces.end(), [](auto a, auto b) { return a.size() > b.size(); });
    for (std::string_view piece : pieces) {
      if ((piece.size() < 4 && piece != info) || trace::kPrivateDataPlaceholder.find(piece) != std::string_view::npos) continue;
      ReplaceAll(out, piece, trace::kPrivateDataPlaceholder);
    }
  }
  // Any other URL: the authority runs to the first '/', '?', '#', quote or
  // blank; what lies before its last '@' is user information.
  for (std::size_t scheme = out.find("://"); scheme != std::string::npos; scheme = out.find("://", scheme + 3)) {
    std::size_t begin = scheme + 3;
    std::size_t end = begin;
    while (end < out.size() && !EndsAuthority(out[end])) ++end;
    std::size_t at = out.rfind('@', end - 1);
    if (at == std::string::npos || at < begin || at >= end) continue;
    if (std::string_view(out).substr(begin, at - begin) == trace::kPrivateDataPlaceholder) continue;
    out.replace(begin, at - begin, trace::kPrivateDataPlaceholder);
  }
  return out;
}

std::vector<std::string> ProxyURLsFromEnvironment() {
  std::vector<std::string> urls;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') urls.emplace_back(value);
  }
  return urls;
}

}  // namespace sdk::rest
