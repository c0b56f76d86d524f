// The terminal user interface: every message, "OK", "FAILED" block, table and
// question of the plug-in passes through one UI.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/format/format.h"

namespace sdk::terminal {

class Table {
 public:
  virtual ~Table() = default;
  virtual void Add(std::vector<std::string> cells) = 0;
  virtual void Print() = 0;
};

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
  // "FAILED", the message and an empty line on standard error.
  template <class... A>
  void Failed(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
      FailedText(std::string(format));
    } else {
      FailedText(Sprintf(format, args...));
    }
  }

  // The green "OK" line.
  virtual void Ok() = 0;
  virtual std::unique_ptr<Table> MakeTable(std::vector<std::string> headers) = 0;
  // Standard output.
  virtual std::ostream& Writer() = 0;

 protected:
  virtual void WriteOut(std::string_view text) = 0;
  virtual void WarnText(std::string text) = 0;
  virtual void FailedText(std::string message) = 0;
};

// The UI over the process's standard input, output and error.
std::unique_ptr<UI> NewStdUI();
// The UI over the given streams (tests use string streams).
std::unique_ptr<UI> NewUI(std::istream& in, std::ostream& out, std::ostream& errOut);

}  // namespace sdk::terminal
