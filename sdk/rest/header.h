// HTTP header maps with names in canonical form ("X-Auth-Refresh-Token").
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::rest {

// Whether c may stand in a header name or a method.
bool IsTokenChar(char c);

// Upper-cases the first letter and every letter after a hyphen, lower-cases
// the rest. A name with a character not allowed in header names is returned
// unchanged.
std::string CanonicalHeaderKey(std::string_view name);

class Header {
 public:
  using Map = std::map<std::string, std::vector<std::string>>;

  void Add(std::string_view name, std::string value);
  void Set(std::string_view name, std::string value);
  // The first value, or the empty text.
  std::string Get(std::string_view name) const;
  // A name whose first value is empty counts as absent.
  bool Has(std::string_view name) const { return !Get(name).empty(); }
  const std::vector<std::string>* Values(std::string_view name) const;

  const Map& map() const { return values_; }
  bool empty() const { return values_.empty(); }
  Map::const_iterator begin() const { return values_.begin(); }
  Map::const_iterator end() const { return values_.end(); }

 private:
  Map values_;
};

}  // namespace sdk::rest
