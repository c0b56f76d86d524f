#include "sdk/errors/error.h"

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

}  // namespace sdk
