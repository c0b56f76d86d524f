/*
 * Builds plain errors as a message-only ErrorValue held by a shared pointer. Fatal raises
 * FatalError, and ErrnoText gives the strerror text of an errno value for quoting inside error
 * texts.
 */
#include "sdk/errors/error.h"

#include <cstring>

namespace sdk {
namespace {

class PlainError final : public ErrorValue {
 public:
  explicit PlainError(std::string message) : message_(std::move(message)) {}
  std::string Message() const override { return message_; }

 private:
  std::string message_;
};

}  // namespace

Error Error::New(std::string message) { return Error(std::make_shared<const PlainError>(std::move(message))); }

void Fatal(const std::string& message) { throw FatalError(message); }

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // Lower the first letter of a word, not of an abbreviation.
  if (text.size() > 1 && text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) {
    // Only an ASCII capital changes, and a one-letter text is left as it is.
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace sdk
