// A cancellation signal that a request and its waits consult.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "sdk/errors/error.h"

namespace retry {

class Context {
 public:
  // A context that nothing can cancel.
  static std::shared_ptr<Context> Background();
  // A context that Cancel ends.
  static std::shared_ptr<Context> WithCancel();

  // Wakes every wait; later waits return at once. No effect on a background
  // context.
  void Cancel();
  bool Done() const;
  // "context canceled" once cancelled, else nothing.
  sdk::Error Err() const;
  // Waits for the duration unless cancelled first; returns Err().
  sdk::Error Sleep(std::chrono::nanoseconds duration) const;

 private:
  explicit Context(bool cancellable) : cancellable_(cancellable) {}

  const bool cancellable_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool cancelled_ = false;
};

}  // namespace retry
