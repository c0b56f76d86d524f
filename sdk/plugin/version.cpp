/*
 * Compares versions in two ways. CompareVersion is a loose, number-by-number comparison of
 * dot-separated parts. Semver parses major.minor.patch with optional pre-release and build
 * identifiers, prints it back and orders two versions by precedence while ignoring build data.
 */
#include "sdk/plugin/version.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "sdk/format/split.h"
#include "sdk/format/text.h"

namespace sdk::plugin {
namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIdentifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Rejects leading zeros such as "01" and anything that overflows unsigned long long.
std::optional<unsigned long long> Number(std::string_view text) {
  if (!IsDigits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  unsigned long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Two numeric identifiers compare by length first, so "9" is below "10". Equal-length digits and
// non-numeric identifiers compare as byte strings.
int ComparePre(const std::string& a, const std::string& b) {
  bool aNum = IsDigits(a);
  bool bNum = IsDigits(b);
  if (aNum && bNum) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  } else if (aNum != bNum) {
    return aNum ? -1 : 1;  // numeric identifiers rank lower
  }
  return a == b ? 0 : (a < b ? -1 : 1);
}

}  // namespace

// A missing or unparsable part counts as 0, so "1.2" equals "1.2.0" and "1.x" equals "1.0".
int CompareVersion(std::string_view left, std::string_view right) {
  std::vector<std::string_view> l = Split(left, '.');
  std::vector<std::string_view> r = Split(right, '.');
  std::size_t n = std::max(l.size(), r.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::int64_t a = i < l.size() ? ParseDecimal(l[i]).value_or(0) : 0;
    std::int64_t b = i < r.size() ? ParseDecimal(r[i]).value_or(0) : 0;
    if (a > b) return 1;
    if (a < b) return -1;
  }
  return 0;
}

// The build part is cut off first so that a '-' inside it, as in "1.0.0+b-2", is not taken for a
// pre-release. Numeric pre-release parts may not have leading zeros.
std::optional<Semver> ParseSemver(std::string_view text) {
  Semver v;
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : Split(text.substr(plus + 1), '.')) {
      if (!IsIdentifier(part)) return std::nullopt;
      v.Build.emplace_back(part);
    }
    text = text.substr(0, plus);
  }
  if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : Split(text.substr(dash + 1), '.')) {
      if (!IsIdentifier(part) || (IsDigits(part) && part.size() > 1 && part.front() == '0'))
        return std::nullopt;
      v.Pre.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  std::vector<std::string_view> numbers = Split(text, '.');
  if (numbers.size() != 3) return std::nullopt;
  auto major = Number(numbers[0]);
  auto minor = Number(numbers[1]);
  auto patch = Number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.Major = *major;
  v.Minor = *minor;
  v.Patch = *patch;
  return v;
}

std::string Semver::String() const {
  std::string out = std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
  if (!Pre.empty()) out += "-" + Join(Pre, ".");
  if (!Build.empty()) out += "+" + Join(Build, ".");
  return out;
}

// A version without pre-release ranks above one with it. When one list is a prefix of the other,
// the longer list wins, so "rc" is below "rc.1".
int Semver::Compare(const Semver& o) const {
  for (auto [a, b] : {std::pair{Major, o.Major}, std::pair{Minor, o.Minor}, std::pair{Patch, o.Patch}}) {
    if (a != b) return a < b ? -1 : 1;
  }
  if (Pre.empty() || o.Pre.empty()) {
    if (Pre.empty() == o.Pre.empty()) return 0;
    return Pre.empty() ? 1 : -1;
  }
  for (std::size_t i = 0; i < std::min(Pre.size(), o.Pre.size()); ++i) {
    if (int c = ComparePre(Pre[i], o.Pre[i]); c != 0) return c;
  }
  if (Pre.size() == o.Pre.size()) return 0;
  return Pre.size() < o.Pre.size() ? -1 : 1;
}

}  // namespace sdk::plugin
