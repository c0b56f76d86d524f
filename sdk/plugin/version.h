// Version texts: the host's loose dotted comparison and semantic versions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::plugin {

// 1, -1 or 0 comparing dotted numbers position by position; a missing part
// or one that is not a decimal integer counts as 0 ("1.0" equals "1.0.0").
int CompareVersion(std::string_view left, std::string_view right);

// A semantic version: MAJOR.MINOR.PATCH[-PRE][+BUILD].
struct Semver {
  unsigned long long Major = 0;
  unsigned long long Minor = 0;
  unsigned long long Patch = 0;
  std::vector<std::string> Pre;
  std::vector<std::string> Build;

  std::string String() const;
  // Precedence: numbers, then a release above its pre-releases, then the
  // pre-release identifiers; build parts do not count.
  int Compare(const Semver& other) const;
};

// Strict parse; none when text is not a semantic version.
std::optional<Semver> ParseSemver(std::string_view text);

}  // namespace sdk::plugin
