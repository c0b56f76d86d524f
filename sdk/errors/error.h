// Errors are values: an operation returns an Error (empty when it succeeded)
// beside its result. Typed errors derive from ErrorValue and are recovered
// with As<T>(). Fatal conditions are thrown as FatalError instead.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "sdk/format/format.h"

namespace sdk {

class ErrorValue {
 public:
  virtual ~ErrorValue() = default;
  virtual std::string Message() const = 0;
  // Name printed by %T.
  virtual std::string TypeName() const { return "*errors.errorString"; }
  // Detailed form printed by %#v.
  virtual std::string Detailed() const { return "&errors.errorString{s:" + Quote(Message()) + "}"; }
};

class Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorValue> value) : value_(std::move(value)) {}

  // A plain error with the given text.
  static Error New(std::string message);
  template <class E, class... A>
  static Error Make(A&&... args) {
    return Error(std::make_shared<const E>(std::forward<A>(args)...));
  }

  explicit operator bool() const { return value_ != nullptr; }
  bool ok() const { return value_ == nullptr; }
  std::string Message() const { return value_ ? value_->Message() : std::string(); }
  std::string TypeName() const { return value_ ? value_->TypeName() : "<nil>"; }

  template <class E>
  const E* As() const {
    return dynamic_cast<const E*>(value_.get());
  }
  const std::shared_ptr<const ErrorValue>& value() const { return value_; }

  // As a Sprintf argument: %v the message, %#v the detailed form, %T the type.
  FormattedRecord ToRecord() const {
    if (!value_) return FormattedRecord{"<nil>", "<nil>", "<nil>", "<nil>"};
    std::string message = value_->Message();
    return FormattedRecord{message, message, value_->Detailed(), value_->TypeName()};
  }

 private:
  std::shared_ptr<const ErrorValue> value_;
};

template <class... A>
Error Errorf(std::string_view format, const A&... args) {
  return Error::New(Sprintf(format, args...));
}

// The system's text for an errno value as error texts quote it, its first
// letter in lower case: "no space left on device".
std::string ErrnoText(int err);

// A value or an error.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_; }
  const Error& error() const { return error_; }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Error error_;
};

// A fatal condition: raised, never returned; the entry's recovery guard turns
// it into output and an exit status.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message), text_(message) {}
  // The whole text; what() ends at a NUL byte.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

[[noreturn]] void Fatal(const std::string& message);

}  // namespace sdk
