#include "sdk/configuration/held_signals.h"

#include <pthread.h>

namespace sdk::configuration {
namespace {

// The first signal noted while held; 0 for none. A handler may only touch
// a variable of this kind.
volatile std::sig_atomic_t noted = 0;

extern "C" void Note(int signal) {
  if (noted == 0) noted = signal;
}

}  // namespace

HeldSignals::HeldSignals() {
  noted = 0;
  struct sigaction note {};
  note.sa_handler = Note;
  sigemptyset(&note.sa_mask);
  // The handler runs on whichever thread the signal reaches, so a process
  // with other threads holds it as well as one without.
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    ::sigaction(kSignals[i], &note, &previous_[i]);
  }
}

HeldSignals::~HeldSignals() {
  // No signal may be noted and then lost between putting back the old
  // handlers and reading what was noted.
  sigset_t all, before;
  sigemptyset(&all);
  for (int signal : kSignals) sigaddset(&all, signal);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  const int signal = noted;
  noted = 0;
  // Raised while blocked, it waits; unblocked, it does what it did before
  // the hold: as a rule, end the process.
  if (signal != 0) ::raise(signal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace sdk::configuration
