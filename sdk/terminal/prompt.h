// Questions asked on the terminal, with answers converted into a destination
// variable whose current value is the default answer. A typed answer is
// trimmed of surrounding white space, Unicode spaces included (ReadLine,
// TrimSpace), before it is checked; one typed hidden on a console is taken
// as typed.
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "sdk/errors/error.h"

namespace sdk::terminal {

struct PromptOptions {
  bool Required = false;     // an empty answer is not accepted
  bool HideInput = false;    // typed without echo
  bool HideDefault = false;  // no default or yes/no hint after the message
  bool NoLoop = false;       // an invalid answer is returned instead of asked again
  std::function<Error(const std::string&)> ValidateFunc;  // checks a non-empty answer
};

// A variable of dynamic type: the kind of value it holds decides how an
// answer is converted. Empty (monostate) is not a valid destination.
using DynamicValue =
    std::variant<std::monostate, bool, signed char, short, int, long, long long, unsigned char,
                 unsigned short, unsigned int, unsigned long, unsigned long long, float, double, std::string>;

// A checked destination: a non-null pointer to one of the supported kinds.
using Destination = std::variant<bool*, signed char*, short*, int*, long*, long long*, unsigned char*,
                                 unsigned short*, unsigned int*, unsigned long*, unsigned long long*, float*,
                                 double*, std::string*, DynamicValue*>;

// The input errors; each exists once, so callers may compare by identity
// (IsInputError) as well as by text.
const Error& ErrInputEmpty();       // "input is empty"
const Error& ErrInputNotNumber();   // "input is not a number"
const Error& ErrInputNotFloat();    // "input is not a floating point number"
const Error& ErrInputNotBool();     // "input must be 'y', 'n', 'yes' or 'no'"
const Error& ErrInputOutOfRange();  // "input is out of range"
bool IsInputError(const Error& error, const Error& inputError);

// The readable (demangled) name of a type in destination errors.
std::string TypeName(const std::type_info& type);
template <class T>
std::string TypeNameOf() {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, std::string>) {
    return "std::string";
  } else if constexpr (std::is_same_v<std::remove_cv_t<T>, std::string*>) {
    return "std::string*";
  } else {
    return TypeName(typeid(T));
  }
}

class Prompt {
 public:
  Prompt(std::string message, std::vector<std::string> choices, PromptOptions options, std::istream& reader,
         std::ostream& writer);

  // Asks until a valid answer arrives (or once with NoLoop) and stores it in
  // the variable the destination points to. A prompt with choices takes only
  // a std::string*.
  template <class D>
  Error Resolve(D destination) {
    using P = std::remove_cv_t<D>;
    if (!choices_.empty()) {
      if constexpr (std::is_same_v<P, std::string*>) {
        if (destination == nullptr) return DestinationError("invalid destination: nil");
        return ResolveChoice(*destination);
      } else {
        return UnsupportedChoiceDestination(TypeNameOf<P>());
      }
    }
    if constexpr (std::is_null_pointer_v<P>) {
      return DestinationError("invalid destination: nil");
    } else if constexpr (!std::is_pointer_v<P>) {
      return DestinationError(Sprintf("invalid destination: non-pointer %s", TypeNameOf<P>()));
    } else if constexpr (std::is_constructible_v<Destination, P>) {
      if (destination == nullptr) return DestinationError("invalid destination: nil");
      return ResolveSingle(Destination(destination));
    } else {
      return DestinationError(Sprintf("invalid destination: unknown type %s", TypeNameOf<P>()));
    }
  }

 private:
  Error ResolveSingle(Destination destination);
  Error ResolveChoice(std::string& destination);
  Result<std::string> Read(const std::string& question);
  Error DestinationError(const std::string& cause) const;
  Error UnsupportedChoiceDestination(const std::string& typeName) const;

  std::string message_;
  std::vector<std::string> choices_;
  PromptOptions options_;
  std::istream& reader_;
  std::ostream& writer_;
};

}  // namespace sdk::terminal
