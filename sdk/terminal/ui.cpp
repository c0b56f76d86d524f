#include "sdk/terminal/ui.h"

#include <iostream>

#include "sdk/i18n/i18n.h"

namespace sdk::terminal {
namespace {

// Plain output without colours or tables yet.
class terminalUI final : public UI {
 public:
  terminalUI(std::istream& in, std::ostream& out, std::ostream& errOut) : in_(in), out_(out), errOut_(errOut) {}

  void Ok() override { WriteOut(i18n::T("OK") + "\n"); }
  std::unique_ptr<Table> MakeTable(std::vector<std::string>) override { return nullptr; }
  std::ostream& Writer() override { return out_; }

 protected:
  void WriteOut(std::string_view text) override { out_ << text << std::flush; }
  void WarnText(std::string text) override { WriteOut(text + "\n"); }
  void FailedText(std::string message) override {
    errOut_ << i18n::T("FAILED") << "\n" << message << "\n\n" << std::flush;
  }

 private:
  [[maybe_unused]] std::istream& in_;
  std::ostream& out_;
  std::ostream& errOut_;
};

}  // namespace

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& errOut) {
  return std::make_unique<terminalUI>(in, out, errOut);
}

std::unique_ptr<UI> NewStdUI() { return NewUI(std::cin, std::cout, std::cerr); }

}  // namespace sdk::terminal
