#include "sdk/trace/trace.h"

#include <variant>

namespace sdk::trace {
namespace {

std::shared_ptr<Printer>& Slot() {
  static std::shared_ptr<Printer> logger = std::make_shared<NullLogger>();
  return logger;
}

}  // namespace

std::string Printer::Concat(bool spaced, std::initializer_list<FormatArg> values) {
  std::string out;
  bool previousIsText = true;
  bool first = true;
  for (const FormatArg& value : values) {
    bool isText = std::holds_alternative<std::string>(value.value());
    if (!first && (spaced || (!isText && !previousIsText))) out += ' ';
    out += SprintfArgs("%v", {value});
    previousIsText = isText;
    first = false;
  }
  return out;
}

std::shared_ptr<Printer> NewLogger(const std::string&) { return std::make_shared<NullLogger>(); }

Printer& Logger() { return *Slot(); }
std::shared_ptr<Printer> CurrentLogger() { return Slot(); }
void SetLogger(std::shared_ptr<Printer> logger) { Slot() = logger ? std::move(logger) : std::make_shared<NullLogger>(); }

}  // namespace sdk::trace
