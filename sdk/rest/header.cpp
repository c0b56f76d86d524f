/*
 * Keeps header values in a map keyed by canonical name, so names that differ only in letter case
 * share one entry. Every accessor canonicalises the name before it touches the map. IsTokenChar
 * decides whether a name is canonicalised at all.
 */
#include "sdk/rest/header.h"

#include <cstring>

namespace sdk::rest {

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The NUL check is needed because strchr also finds the string's terminating NUL, which would
  // otherwise count as a token character.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

std::string CanonicalHeaderKey(std::string_view name) {
  for (char c : name) {
    // A name with any non-token character is stored under its exact spelling, so only that same
    // spelling finds it again.
    if (!IsTokenChar(c)) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    // The next letter is upper-cased only after a hyphen, so "x-auth-TOKEN" becomes
    // "X-Auth-Token".
    upper = c == '-';
  }
  return out;
}

void Header::Add(std::string_view name, std::string value) {
  values_[CanonicalHeaderKey(name)].push_back(std::move(value));
}

void Header::Set(std::string_view name, std::string value) {
  // Replaces every earlier value of the name with this single one.
  values_[CanonicalHeaderKey(name)] = {std::move(value)};
}

std::string Header::Get(std::string_view name) const {
  const auto* values = Values(name);
  // Returns the empty text both for an absent name and for an empty first value.
  return values && !values->empty() ? values->front() : std::string();
}

const std::vector<std::string>* Header::Values(std::string_view name) const {
  auto it = values_.find(CanonicalHeaderKey(name));
  return it == values_.end() ? nullptr : &it->second;
}

}  // namespace sdk::rest
