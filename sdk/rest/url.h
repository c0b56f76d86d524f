// URL splitting, query escaping and slash-path cleaning. A parsed URL keeps
// its parts as written, so serialising it again changes nothing else.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/errors/error.h"

namespace sdk::rest {

// Query or form values: names sorted in byte order, each name's values in the
// order added.
using Values = std::map<std::string, std::vector<std::string>>;

struct URL {
  std::string Scheme;
  std::string Opaque;    // "mailto:x": the text after the scheme
  std::string UserInfo;  // without the "@"
  std::string Host;      // host name with ":port" when given
  std::string Path;      // as written, escapes kept
  std::string RawQuery;  // without the "?"
  std::string Fragment;  // without the "#"
  bool HasAuthority = false;
  bool ForceQuery = false;  // "?" with an empty query

  std::string String() const;
  // The path (or "/") and the query, as sent in a request line.
  std::string RequestURI() const;
};

Result<URL> ParseURL(std::string_view raw);

// Letters, digits and "-_.~" stay, a space becomes "+", every other byte
// "%XX" with upper-case digits.
std::string QueryEscape(std::string_view text);
Result<std::string> QueryUnescape(std::string_view text);
// Pairs that cannot be unescaped are skipped.
Values ParseQuery(std::string_view query);
// "a=1&b=2" with names sorted.
std::string EncodeValues(const Values& values);

// Lexical clean of a slash-separated path: repeated slashes collapse, "." and
// ".." resolve, no trailing slash; the empty path becomes ".".
std::string CleanPath(std::string_view path);
// Joins the non-empty elements with slashes and cleans the result; "" when
// all are empty.
std::string JoinPath(const std::vector<std::string>& elements);

}  // namespace sdk::rest
