/*
 * Asks a question, reads one answer and stores it in a typed destination, asking again until the
 * answer is accepted. Read writes the question and reads a trimmed line, hidden on a console when
 * asked to. ResolveSingle adds the current value to the question, validates the answer and then
 * parses it through Convert, while ResolveChoice lists numbered choices and stores the one picked.
 * Convert and CurrentValue both dispatch on the Destination variant, looking inside a DynamicValue
 * to the kind it holds. ReaskLine turns the shared parse errors into a translated hint.
 */
#include "sdk/terminal/prompt.h"

#include <cxxabi.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sdk/i18n/runtime_texts.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/line_reader.h"
#include "sdk/terminal/printable.h"
#include "sdk/format/text.h"

namespace sdk::terminal {
namespace {

std::optional<bool> ParseBool(const std::string& answer) {
  // Case-insensitive in ASCII only: "Y" and "YES" count, and any other answer is neither.
  std::string a = sdk::AsciiLower(answer);
  if (a == "y" || a == "yes") return true;
  if (a == "n" || a == "no") return false;
  return std::nullopt;
}

// Decimal without a sign, the whole text, 64-bit range.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
  // from_chars takes no sign for an unsigned type and reports anything above 2^64-1 as out of
  // range, so "-1" and "18446744073709551616" both fail. Trailing characters, as in "12a", fail
  // the end check.
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> ParseFloat(std::string_view text) {
  bool negative = false;
  // One sign is taken off here and applied at the end, so "+-1" is refused and "-0x1p3" gives -8.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  std::string word = sdk::AsciiLower(text);
  double value = 0;
  if (word == "inf" || word == "infinity") {
    value = HUGE_VAL;
  } else if (word == "nan") {
    value = std::nan("");
  } else {
    auto format = std::chars_format::general;
    // from_chars in hex format takes no "0x" prefix, so it is removed first; word is lowercased,
    // so "0X" works too. "0x" alone is too short and fails as a general number.
    if (word.size() > 2 && word[0] == '0' && word[1] == 'x') {
      text.remove_prefix(2);
      format = std::chars_format::hex;
    }
    // from_chars would take these spellings too; only the ones above count.
    if (!text.empty() &&
        (text.front() == 'i' || text.front() == 'I' || text.front() == 'n' || text.front() == 'N')) {
      return std::nullopt;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  }
  return negative ? -value : value;
}

float ToFloat(double value) {
  // Converting a finite double outside the float range is undefined behaviour, so 1e39 becomes
  // infinity here; NaN and infinities are cast as they are.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(value);
}

std::string FloatText(float value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return FormatFloatV(value);
  // The shortest text of the float read back as a double prints the same digits.
  double widened = 0;
  // 0.1f widened directly is 0.100000001490116..., while its shortest text "0.1" read back is the
  // double 0.1.
  std::from_chars(buffer, end, widened);
  return std::isfinite(value) ? FormatFloatV(widened) : FormatFloatV(value);
}

Error Convert(const std::string& answer, const Destination& destination);

template <class T>
Error ConvertInto(const std::string& answer, T& target) {
  // Each branch assigns only after parsing succeeds, so a refused answer leaves the target as it
  // was.
  if constexpr (std::is_same_v<T, bool>) {
    std::optional<bool> value = ParseBool(answer);
    if (!value) return ErrInputNotBool();
    target = *value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    target = answer;
  } else if constexpr (std::is_floating_point_v<T>) {
    std::optional<double> value = ParseFloat(answer);
    if (!value) return ErrInputNotFloat();
    if constexpr (std::is_same_v<T, float>) {
      target = ToFloat(*value);
    } else {
      target = *value;
    }
  } else if constexpr (std::is_signed_v<T>) {
    std::optional<std::int64_t> value = ParseDecimal(answer);
    if (!value) return ErrInputNotNumber();
    target = static_cast<T>(*value);  // narrower widths wrap, unchecked
  } else {
    std::optional<std::uint64_t> value = ParseUnsigned(answer);
    if (!value) return ErrInputNotNumber();
    // Unsigned targets keep the value modulo 2 to the power of their width: "300" into a uint8_t
    // gives 44.
    target = static_cast<T>(*value);
  }
  return {};
}

Error Convert(const std::string& answer, const Destination& destination) {
  return std::visit(
      [&](auto* target) -> Error {
        using T = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<T, DynamicValue>) {
          // A fresh value of the held kind, stored only when it converts.
          DynamicValue fresh;
          Error error = std::visit(
              [&](const auto& held) -> Error {
                using H = std::decay_t<decltype(held)>;
                // An empty dynamic value has no kind to parse into.
                if constexpr (std::is_same_v<H, std::monostate>) {
                  return Errorf("Unable to set value of unknown type '%s'", TypeNameOf<DynamicValue>());
                } else {
                  H value{};
                  Error e = ConvertInto(answer, value);
                  if (!e) fresh = std::move(value);
                  return e;
                }
              },
              *target);
          if (!error) *target = std::move(fresh);
          return error;
        } else {
          return ConvertInto(answer, *target);
        }
      },
      destination);
}

// The value the destination holds now, looking through a dynamic variable.
using Shown = std::variant<std::monostate, bool, std::string>;

Shown CurrentValue(const Destination& destination) {
  auto show = [](const auto& value) -> Shown {
    using V = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<V, std::monostate>) {
      return std::monostate{};
    } else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) {
      return value;
    } else if constexpr (std::is_same_v<V, float>) {
      return FloatText(value);
    } else if constexpr (std::is_same_v<V, double>) {
      return FormatFloatV(value);
    } else {
      // The remaining kinds are integers, shown in decimal.
      return std::to_string(value);
    }
  };
  return std::visit(
      [&](auto* target) -> Shown {
        using T = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<T, DynamicValue>) {
          return std::visit(show, *target);
        } else {
          return show(*target);
        }
      },
      destination);
}

std::string ReaskLine(const Error& error) {
  // Known input errors get a translated hint; any other error, such as one from ValidateFunc, is
  // shown by its own message.
  if (IsInputError(error, ErrInputEmpty())) return i18n::T("Please enter value.");
  if (IsInputError(error, ErrInputNotNumber())) return i18n::T("Please enter a valid number.");
  if (IsInputError(error, ErrInputNotFloat())) return i18n::T("Please enter a valid floating number.");
  if (IsInputError(error, ErrInputNotBool())) return i18n::T("Please enter 'y', 'n', 'yes' or 'no'.");
  return error.Message();
}

void Write(std::ostream& out, const std::string& text) { out << text << std::flush; }

}  // namespace

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, freed here with std::free. Status 0 means success;
  // otherwise the mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// Each input error is a function-local static built once, so every caller gets the same object for
// IsInputError to compare against.
const Error& ErrInputEmpty() {
  static const Error error = Error::New("input is empty");
  return error;
}
const Error& ErrInputNotNumber() {
  static const Error error = Error::New("input is not a number");
  return error;
}
const Error& ErrInputNotFloat() {
  static const Error error = Error::New("input is not a floating point number");
  return error;
}
const Error& ErrInputNotBool() {
  static const Error error = Error::New("input must be 'y', 'n', 'yes' or 'no'");
  return error;
}
const Error& ErrInputOutOfRange() {
  static const Error error = Error::New("input is out of range");
  return error;
}
bool IsInputError(const Error& error, const Error& inputError) { return error.value() == inputError.value(); }

// reader and writer are held by reference and must outlive the prompt.
Prompt::Prompt(std::string message, std::vector<std::string> choices, PromptOptions options,
               std::istream& reader, std::ostream& writer)
    : message_(std::move(message)),
      choices_(std::move(choices)),
      options_(std::move(options)),
      reader_(reader),
      writer_(writer) {}

Error Prompt::DestinationError(const std::string& cause) const { return Errorf("%s (%v)", message_, cause); }

Error Prompt::UnsupportedChoiceDestination(const std::string& typeName) const {
  return Errorf("%s (unsupported destination type: %s)", message_, typeName);
}

Result<std::string> Prompt::Read(const std::string& question) {
  // Write flushes, so the question shows before the read blocks.
  Write(writer_, question + PromptColor(">") + " ");
  std::optional<int> console = ConsoleOf(reader_);
  if (options_.HideInput) {
    // A hidden answer from a pipe is read as a normal line but is not echoed either. The line feed
    // below is written even when the read failed.
    Result<std::string> answer = console ? ReadHiddenLine(*console) : ReadLine(reader_);
    // The user's own line feed was not shown.
    Write(writer_, "\n");
    return answer;
  }
  Result<std::string> answer = ReadLine(reader_);
  // Piped answers are echoed so that a transcript shows them.
  if (!console && answer.ok()) Write(writer_, Printable(*answer) + "\n");
  return answer;
}

Error Prompt::ResolveSingle(Destination destination) {
  Shown current = CurrentValue(destination);
  // A destination with no value kind cannot be parsed, so it is refused before anything is asked.
  if (std::holds_alternative<std::monostate>(current)) {
    return DestinationError("invalid destination: pointer to an interface of an unknown type <nil>");
  }

  std::string question = message_;
  if (!options_.HideDefault) {
    if (const bool* flag = std::get_if<bool>(&current)) {
      // Capitals mark the default: a false flag shows [y/N]. A required flag has no default, so
      // both letters are lower case.
      if (options_.Required) {
        question += " [y/n]";
      } else {
        question += *flag ? " [Y/n]" : " [y/N]";
      }
    } else if (!options_.Required) {
      // Other kinds show their current value, as in "Cluster (c1)", which an empty answer keeps.
      question = Sprintf("%s (%v)", message_, std::get<std::string>(current));
    }
  }

  for (;;) {
    Result<std::string> answer = Read(question);
    // A failed read ends the loop even without NoLoop, so end of input cannot make the prompt ask
    // forever.
    if (!answer.ok()) return Error::New(i18n::T("Could not read from input: ") + answer.error().Message());
    Error error;
    // An empty answer to an optional question succeeds with the destination untouched.
    // ValidateFunc sees the trimmed text first and can refuse it before conversion.
    if (!answer->empty()) {
      if (options_.ValidateFunc) error = options_.ValidateFunc(*answer);
      if (!error) error = Convert(*answer, destination);
    } else if (options_.Required) {
      error = ErrInputEmpty();
    }
    if (!error) return {};
    if (options_.NoLoop) return error;
    Write(writer_, FailureColor(ReaskLine(error)) + "\n");
  }
}

Error Prompt::ResolveChoice(std::string& destination) {
  std::string question = message_;
  std::optional<std::size_t> defaultIndex;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    question += "\n" + Sprintf("%d. %s", i + 1, choices_[i]);
    // A later equal choice overrides an earlier one: choices a, b, a with destination a show (3).
    if (choices_[i] == destination) defaultIndex = i;
  }
  question += i18n::T("\nEnter a number");
  if (!options_.HideDefault && !options_.Required) {
    // Numbers are 1-based; when no choice matches, an empty "()" is shown.
    question += defaultIndex ? Sprintf(" (%d)", *defaultIndex + 1) : std::string(" ()");
  }

  for (;;) {
    Result<std::string> answer = Read(question);
    if (!answer.ok()) return Error::New(i18n::T("Could not read from input: ") + answer.error().Message());
    Error error;
    std::optional<std::int64_t> number;
    if (!answer->empty()) {
      number = ParseDecimal(*answer);
      if (!number) {
        error = ErrInputNotNumber();
      } else if (*number < 1 || static_cast<std::uint64_t>(*number) > choices_.size()) {
        // The sign test comes first, so the cast to unsigned only sees positive numbers. With 3
        // choices, "0" and "4" are out of range, and "3" picks choices_[2].
        error = ErrInputOutOfRange();
      }
    } else if (options_.Required) {
      error = ErrInputEmpty();
    }
    if (!error) {
      if (number) destination = choices_[static_cast<std::size_t>(*number - 1)];
      return {};
    }
    if (options_.NoLoop) return error;
    // The same range hint follows every refused answer, whether it was not a number, out of range
    // or empty.
    Write(writer_, FailureColor(i18n::T("Please enter a number between 1 to {{.Count}}.",
                                        {{"Count", std::to_string(choices_.size())}})) +
                       "\n");
  }
}

}  // namespace sdk::terminal
