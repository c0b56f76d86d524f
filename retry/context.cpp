/*
 * A mutex-guarded cancellation flag whose condition variable wakes sleepers when Cancel sets it.
 */
#include "retry/context.h"

namespace retry {

// Uses new because the constructor is private, which make_shared cannot reach.
std::shared_ptr<Context> Context::Background() { return std::shared_ptr<Context>(new Context(false)); }

std::shared_ptr<Context> Context::WithCancel() { return std::shared_ptr<Context>(new Context(true)); }

void Context::Cancel() {
  if (!cancellable_) return;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  // Notifies after unlocking, so woken sleepers can take the lock at once.
  changed_.notify_all();
}

bool Context::Done() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

sdk::Error Context::Err() const { return Done() ? sdk::Error::New("context canceled") : sdk::Error(); }

sdk::Error Context::Sleep(std::chrono::nanoseconds duration) const {
  std::unique_lock lock(mutex_);
  // A zero or negative duration skips the wait but still reports a cancellation.
  if (duration > std::chrono::nanoseconds::zero()) {
    auto until = std::chrono::steady_clock::now() + duration;
    changed_.wait_until(lock, until, [this] { return cancelled_; });
  }
  return cancelled_ ? sdk::Error::New("context canceled") : sdk::Error();
}

}  // namespace retry
