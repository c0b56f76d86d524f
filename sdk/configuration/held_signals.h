// Signals that would end the process, held while a file is committed: the
// short commit (write, sync, rename) finishes first, then the process still
// ends by the signal. A refreshed token pair is then either on disk or was
// never asked for, and no temporary file holding it is left behind.
#pragma once

#include <csignal>

namespace sdk::configuration {

class HeldSignals {
 public:
  // From here on SIGHUP, SIGINT, SIGQUIT and SIGTERM are only noted.
  HeldSignals();
  // Puts back what each signal did before and delivers the first one noted.
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
  struct sigaction previous_[sizeof kSignals / sizeof kSignals[0]]{};
};

}  // namespace sdk::configuration
