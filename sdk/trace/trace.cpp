/*
 * Keeps one process-wide trace printer behind a mutex and builds printers from a trace setting:
 * silent, standard error, or a file appended to. NewLogger picks among NullLogger, a loggerImpl on
 * standard error, and NewFileLogger. SetLogger installs the result, and Logger or CurrentLogger
 * read it under the lock. Closing goes through a callback handed to loggerImpl, and CloseLogger
 * closes whatever is installed but leaves it in place.
 */
#include "sdk/trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <variant>

#include "sdk/format/text.h"
#include "sdk/i18n/runtime_texts.h"
#include "sdk/terminal/streams.h"
#include "sdk/trace/logger_impl.h"

namespace sdk::trace {
namespace {

// The slot starts with a NullLogger, and SetLogger replaces null with one, so logger is never
// empty and Logger() can always dereference it.
struct Slot {
  std::mutex mutex;
  std::shared_ptr<Printer> logger = std::make_shared<NullLogger>();
};

Slot& CurrentSlot() {
  static Slot s;
  return s;
}

// Standard error is closed by pointing it at /dev/null: a bare close would let
// the next opened file take descriptor 2 and receive later error output.
Error CloseStandardError() {
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) return Error::New(std::string("close /dev/stderr: ") + std::strerror(errno));
  Error error;
  if (::dup2(devNull, STDERR_FILENO) < 0)
    error = Error::New(std::string("close /dev/stderr: ") + std::strerror(errno));
  ::close(devNull);
  return error;
}

// A trace file stays open until the logger is closed or dropped.
struct TraceFile {
  explicit TraceFile(int descriptor) : fd(descriptor), stream(descriptor) {}
  ~TraceFile() {
    if (open) ::close(fd);
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  int fd;
  terminal::FdStream stream;
  // Cleared by the close callback before it closes fd, so the destructor never closes the same
  // number a second time.
  bool open = true;
};

std::shared_ptr<loggerImpl> StandardErrorLogger() {
  // A console's standard error stays open; a redirected one is closed with the logger.
  loggerImpl::CloseFunc close;
  // isatty gives 1 only for a terminal; 0, which it also returns on failure, counts as redirected.
  if (::isatty(STDERR_FILENO) != 1) close = CloseStandardError;
  return std::make_shared<loggerImpl>(terminal::StdErr(), std::move(close));
}

}  // namespace

std::string Printer::Concat(bool spaced, std::initializer_list<FormatArg> values) {
  std::string out;
  // previousIsText starts true, but first still keeps a blank from coming before the first value.
  // Unspaced, a blank goes only between two non-text values: Print("a", 1, 2, "b") gives a1 2b,
  // while Println gives a 1 2 b.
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

std::shared_ptr<Printer> NewLogger(const std::string& setting) {
  std::string lowered = sdk::AsciiLower(setting);
  // Only the lowered copy is compared, so FALSE or True match, while the setting itself goes to
  // NewFileLogger so a path keeps its case.
  if (lowered.empty() || lowered == "false") return std::make_shared<NullLogger>();
  if (lowered == "true") return StandardErrorLogger();
  return NewFileLogger(setting);
}

std::shared_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  // O_APPEND without O_TRUNC keeps entries from earlier runs; mode 0600 applies only when the file
  // is created here.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string cause = "open " + path + ": " + std::strerror(errno);
    // The caller still gets a working printer: the reason goes through the standard-error logger,
    // which then takes later entries.
    auto fallback = StandardErrorLogger();
    fallback->WriteEntry(i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                                 {{"Path", path}, {"Error", cause}}));
    return fallback;
  }
  auto file = std::make_shared<TraceFile>(fd);
  auto close = [file, path]() -> Error {
    file->open = false;
    if (::close(file->fd) != 0) return Error::New("close " + path + ": " + std::strerror(errno));
    return {};
  };
  return std::make_shared<loggerImpl>(file->stream, std::move(close));
}

Printer& Logger() {
  std::lock_guard<std::mutex> lock(CurrentSlot().mutex);
  return *CurrentSlot().logger;
}

std::shared_ptr<Printer> CurrentLogger() {
  std::lock_guard<std::mutex> lock(CurrentSlot().mutex);
  return CurrentSlot().logger;
}

void SetLogger(std::shared_ptr<Printer> logger) {
  std::lock_guard<std::mutex> lock(CurrentSlot().mutex);
  CurrentSlot().logger = logger ? std::move(logger) : std::make_shared<NullLogger>();
}

Error CloseLogger() {
  // Only printers that also derive from Closer are closed; any other, such as NullLogger, gives a
  // default Error, meaning success.
  auto closer = std::dynamic_pointer_cast<Closer>(CurrentLogger());
  return closer ? closer->Close() : Error();
}

}  // namespace sdk::trace
