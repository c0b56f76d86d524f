#include "sdk/terminal/ui.h"

#include <istream>
#include <ostream>

#include "sdk/i18n/runtime_texts.h"
#include "sdk/terminal/colors.h"
#include "sdk/terminal/printable.h"
#include "sdk/terminal/streams.h"

namespace sdk::terminal {
namespace {

class terminalUI final : public UI {
 public:
  terminalUI(std::istream& in, std::ostream& out, std::ostream& errOut)
      : in_(in), out_(out), errOut_(errOut) {}

  void Ok() override { WriteOut(SuccessColor(i18n::T("OK")) + "\n"); }
  std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) override {
    return std::make_unique<Table>(out_, std::move(headers));
  }
  std::ostream& Writer() override { return out_; }

  terminal::Prompt Prompt(std::string message, PromptOptions options) override {
    return terminal::Prompt(std::move(message), {}, std::move(options), in_, out_);
  }
  terminal::Prompt ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                 PromptOptions options) override {
    return terminal::Prompt(std::move(message), std::move(choices), std::move(options), in_, out_);
  }

 protected:
  // Each call is one write, so lines never interleave with other writers.
  void WriteOut(std::string_view text) override { out_ << text << std::flush; }
  void WriteErr(std::string_view text) override { errOut_ << text << std::flush; }
  void WarnText(std::string text) override { WriteOut(WarningColor(text) + "\n"); }
  void FailedText(std::string message) override {
    WriteErr(FailureColor(i18n::T("FAILED")) + "\n");
    // Error texts carry service replies and command-line values.
    WriteErr(MakePrintable(std::move(message)));
    WriteErr("\n");
    WriteErr("\n");
  }

 private:
  std::istream& in_;
  std::ostream& out_;
  std::ostream& errOut_;
};

}  // namespace

sdk::Result<std::string> UI::AskText(std::string message, bool hideInput) {
  PromptOptions options;
  options.HideInput = hideInput;
  options.HideDefault = true;
  options.NoLoop = true;
  std::string answer;
  if (sdk::Error error = Prompt(std::move(message), std::move(options)).Resolve(&answer)) return error;
  return answer;
}

sdk::Result<bool> UI::ConfirmText(bool defaultAnswer, std::string message) {
  PromptOptions options;
  options.HideDefault = true;
  options.NoLoop = true;
  bool answer = defaultAnswer;
  if (sdk::Error error = Prompt(std::move(message), std::move(options)).Resolve(&answer)) return error;
  return answer;
}

sdk::Result<int> UI::SelectOneText(std::vector<std::string> choices, std::string message) {
  PromptOptions options;
  options.HideDefault = true;
  std::string answer;
  if (sdk::Error error = ChoicesPrompt(std::move(message), choices, std::move(options)).Resolve(&answer)) {
    return error;
  }
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == answer) return static_cast<int>(i);
  }
  return -1;
}

std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& errOut) {
  return std::make_unique<terminalUI>(in, out, errOut);
}

std::unique_ptr<UI> NewStdUI() { return NewUI(StdIn(), StdOut(), StdErr()); }

}  // namespace sdk::terminal
