// Trace printers and the process-wide trace logger.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/errors/error.h"
#include "sdk/format/format.h"

namespace sdk::trace {

class Printer {
 public:
  virtual ~Printer() = default;

  // Writes one entry: the text, with a line feed added unless it ends in one.
  virtual void WriteEntry(std::string_view text) = 0;
  // Whether entries are written anywhere: a silent printer formats nothing,
  // and a caller may skip making a costly value it would trace.
  virtual bool Enabled() const { return true; }

  // Values without separators (a blank only between two non-text operands).
  template <class... A>
  void Print(const A&... values) {
    if (Enabled()) WriteEntry(Concat(false, {FormatArg(values)...}));
  }
  template <class... A>
  void Printf(std::string_view format, const A&... values) {
    if (Enabled()) WriteEntry(Sprintf(format, values...));
  }
  // Values separated by blanks.
  template <class... A>
  void Println(const A&... values) {
    if (Enabled()) WriteEntry(Concat(true, {FormatArg(values)...}));
  }

 protected:
  static std::string Concat(bool spaced, std::initializer_list<FormatArg> values);
};

class Closer {
 public:
  virtual ~Closer() = default;
  virtual Error Close() = 0;
};

class PrinterCloser : public Printer, public Closer {};

// Writes nothing.
class NullLogger final : public Printer {
 public:
  void WriteEntry(std::string_view) override {}
  bool Enabled() const override { return false; }
};

// A printer for a trace setting: empty or "false" (any case) is silent, "true"
// (any case) is standard error, anything else a file path used as spelt.
std::shared_ptr<Printer> NewLogger(const std::string& setting);

// Appends to the file (created owner-only, never truncated). When it cannot be
// opened, says so on standard error and traces there instead.
std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path);

// The process-wide trace logger: silent until the command run installs one.
Printer& Logger();
std::shared_ptr<Printer> CurrentLogger();
void SetLogger(std::shared_ptr<Printer> logger);
// Closes the process-wide logger if it can be closed; it stays installed.
Error CloseLogger();

}  // namespace sdk::trace
