// Running a built executable for end-to-end tests: arguments, a complete
// environment and standard input in; standard output, standard error and the
// exit status out, within a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ProcessResult {
  std::string out;
  std::string err;
  // The exit status; -1 when the process was ended by a signal.
  int status = -1;
  // The signal that ended the process, 0 if none.
  int signal = 0;
  // True when the time limit ran out and the process was killed.
  bool timedOut = false;
};

// The whole environment of the child: nothing is inherited.
class Environment {
 public:
  Environment& Set(const std::string& name, const std::string& value);
  Environment& Unset(const std::string& name);
  std::vector<std::string> Entries() const;  // "NAME=value"

  // PATH, an English locale and the sanitizer settings of this process, so
  // tests see the same plug-in whatever the shell they run from has set.
  static Environment Minimal();

 private:
  std::map<std::string, std::string> values_;
};

struct ProcessOptions {
  Environment env = Environment::Minimal();
  std::string stdinText;
  std::chrono::milliseconds timeout{30000};
  std::filesystem::path workingDirectory;  // empty: this process's
  // Standard output goes to this file (opened for writing, not created)
  // instead of coming back in the result.
  std::filesystem::path stdoutFile;
  // Standard output is a pipe whose reader has gone away, as for a reader
  // that closes early; the child ignores SIGPIPE, so its writes fail.
  bool stdoutClosed = false;
};

ProcessResult RunProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// A fresh directory, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
