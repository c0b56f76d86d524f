// A server executable run beside a test (the stand-in cloud, a proxy): its
// standard output and error go to a file the test can read while it runs,
// and it is stopped when the object goes out of scope.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace e2e {

class BackgroundProcess {
 public:
  // Starts the executable with the arguments and the whole environment;
  // output is appended to outputFile.
  BackgroundProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                    const Environment& env, std::filesystem::path outputFile);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Everything written so far, standard output and error interleaved.
  std::string Output() const;
  // Waits until the output holds the text; false when the process ended or
  // the time ran out first.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Whether the process still runs.
  bool Running();

 private:
  pid_t pid_ = -1;
  std::filesystem::path output_;
};

// Waits until something accepts connections on 127.0.0.1:port.
bool WaitForListener(int port, std::chrono::milliseconds limit = std::chrono::seconds(20));

// A port that was free a moment ago: for a server that must be given one.
int FreePort();

}  // namespace e2e
