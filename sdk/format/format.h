// printf-style formatting with the verbs the system's texts use:
// %v %+v %#v %s %d %q %T %f (with flags, width and precision) and %%.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace sdk {

// A value rendered by a type of its own: %v, %+v (field names) and %#v
// (detailed form), plus the name %T prints.
struct FormattedRecord {
  std::string plain;
  std::string withNames;
  std::string detailed;
  std::string typeName;
};

// One argument of Sprintf.
class FormatArg {
 public:
  struct Nil {};
  using Value = std::variant<Nil, std::string, std::int64_t, std::uint64_t, double, bool, FormattedRecord>;

  FormatArg() = default;
  FormatArg(std::nullptr_t) {}
  FormatArg(const char* s) : value_(std::string(s ? s : "")) {}
  FormatArg(std::string s) : value_(std::move(s)) {}
  FormatArg(std::string_view s) : value_(std::string(s)) {}
  FormatArg(bool b) : value_(b) {}
  template <std::signed_integral I>
  FormatArg(I i) : value_(static_cast<std::int64_t>(i)) {}
  template <std::unsigned_integral U>
    requires(!std::same_as<U, bool>)
  FormatArg(U u) : value_(static_cast<std::uint64_t>(u)) {}
  template <std::floating_point F>
  FormatArg(F f) : value_(static_cast<double>(f)) {}
  FormatArg(FormattedRecord r) : value_(std::move(r)) {}
  // Types that render themselves (errors, wire records) provide ToRecord().
  template <class T>
    requires requires(const T& t) {
      { t.ToRecord() } -> std::convertible_to<FormattedRecord>;
    }
  FormatArg(const T& t) : value_(FormattedRecord(t.ToRecord())) {}

  const Value& value() const { return value_; }

 private:
  Value value_;
};

std::string SprintfArgs(std::string_view format, const std::vector<FormatArg>& args);

template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  return SprintfArgs(format, std::vector<FormatArg>{FormatArg(args)...});
}

// Go-style %q of a text.
std::string Quote(std::string_view text);

// Shortest text that reads back as the same double, in %v form.
std::string FormatFloatV(double value);

}  // namespace sdk
