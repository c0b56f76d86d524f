// The terminal user interface: every message, "OK", "FAILED" block, table and
// question of the plug-in passes through one UI.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/errors/error.h"
#include "sdk/format/format.h"
#include "sdk/terminal/prompt.h"
#include "sdk/terminal/table.h"

namespace sdk::terminal {

class UI {
 public:
  virtual ~UI() = default;

  // Without arguments the format is written literally; with arguments it is
  // formatted. A line feed is appended. Writes to standard output.
  template <class... A>
  void Say(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      WriteOut(std::string(format) + "\n");
    } else {
      WriteOut(Sprintf(format, args...) + "\n");
    }
  }
  // A warning-coloured line on standard output; the format is always formatted.
  template <class... A>
  void Warn(std::string_view format, const A&... args) {
    WarnText(Sprintf(format, args...));
  }
  // As Say, but to standard error.
  template <class... A>
  void Error(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      WriteErr(std::string(format) + "\n");
    } else {
      WriteErr(Sprintf(format, args...) + "\n");
    }
  }
  // "FAILED", the message and an empty line on standard error.
  template <class... A>
  void Failed(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      FailedText(std::string(format));
    } else {
      FailedText(Sprintf(format, args...));
    }
  }
  // The error's text as it is: it may be as large as a reply body, and is
  // not copied into a format.
  void Failed(const sdk::Error& error) { FailedText(error.Message()); }

  // The green "OK" line.
  virtual void Ok() = 0;
  virtual std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) = 0;
  // Standard output.
  virtual std::ostream& Writer() = 0;

  // A question answered on the UI's input; resolve it into a variable.
  virtual terminal::Prompt Prompt(std::string message, PromptOptions options = {}) = 0;
  virtual terminal::Prompt ChoicesPrompt(std::string message, std::vector<std::string> choices,
                                         PromptOptions options = {}) = 0;

  // Ready-made questions; the message is always formatted with the arguments.
  template <class... A>
  sdk::Result<std::string> Ask(std::string_view format, const A&... args) {
    return AskText(Sprintf(format, args...), false);
  }
  template <class... A>
  sdk::Result<std::string> AskForPassword(std::string_view format, const A&... args) {
    return AskText(Sprintf(format, args...), true);
  }
  // A yes/no question without hint whose empty answer is no.
  template <class... A>
  sdk::Result<bool> Confirm(std::string_view format, const A&... args) {
    return ConfirmText(false, Sprintf(format, args...));
  }
  template <class... A>
  sdk::Result<bool> ConfirmWithDefault(bool defaultAnswer, std::string_view format, const A&... args) {
    return ConfirmText(defaultAnswer, Sprintf(format, args...));
  }
  // The index of the chosen entry, or -1 for an empty answer.
  template <class... A>
  sdk::Result<int> SelectOne(const std::vector<std::string>& choices, std::string_view format, const A&... args) {
    return SelectOneText(choices, Sprintf(format, args...));
  }

 protected:
  virtual void WriteOut(std::string_view text) = 0;
  virtual void WriteErr(std::string_view text) = 0;
  virtual void WarnText(std::string text) = 0;
  virtual void FailedText(std::string message) = 0;

 private:
  sdk::Result<std::string> AskText(std::string message, bool hideInput);
  sdk::Result<bool> ConfirmText(bool defaultAnswer, std::string message);
  sdk::Result<int> SelectOneText(std::vector<std::string> choices, std::string message);
};

// The UI over the process's standard input, output and error.
std::unique_ptr<UI> NewStdUI();
// The UI over the given streams (tests use string streams).
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& errOut);

}  // namespace sdk::terminal
