// One configuration record with its file: loaded once on first use, read
// under a shared lock, changed and saved under an exclusive one.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "sdk/configuration/persistor.h"

namespace sdk::configuration {

using ErrorHandler = std::function<void(const Error&)>;

// Data is a record with PrepareFullWrite(), TakeTokens() and a RawData
// member raw.
template <class Data>
class ConfigHolder {
 public:
  ConfigHolder(Data initial, std::unique_ptr<Persistor> persistor, ErrorHandler onError)
      : data_(std::move(initial)), persistor_(std::move(persistor)), onError_(std::move(onError)) {}

  template <class F>
  auto Read(F&& read) {
    std::shared_lock lock(mutex_);
    EnsureLoaded();
    return read(std::as_const(data_));
  }

  // Changes the record and writes it whole.
  template <class F>
  void Write(F&& change) {
    std::unique_lock lock(mutex_);
    EnsureLoaded();
    change(data_);
    Error err = data_.PrepareFullWrite();
    if (!err) err = persistor_->Save(data_);
    if (err) Report(err);
  }

  // Changes tokens over the file as it is now. When another process wrote
  // the file since, raw takes it in (every other key keeps the value it has
  // there) and the record's tokens follow it; then change(record) puts its
  // tokens into the record and raw (RawData::Put), or declines by answering
  // false, and nothing is written. A file left alone (see UpdateOutcome)
  // does not ask change at all. An error is reported and counts as left
  // alone.
  template <class F>
  UpdateOutcome WriteToken(F&& change) {
    std::unique_lock lock(mutex_);
    EnsureLoaded();
    Result<UpdateOutcome> outcome = persistor_->Update(data_.raw, [&](bool changed) {
      if (changed) data_.TakeTokens();
      return change(data_);
    });
    if (!outcome.ok()) {
      Report(outcome.error());
      return UpdateOutcome::kLeftAlone;
    }
    return outcome.value();
  }

  // Changes the record in memory only; the file stays as it is.
  template <class F>
  void Keep(F&& change) {
    std::unique_lock lock(mutex_);
    EnsureLoaded();
    change(data_);
  }

 private:
  void EnsureLoaded() {
    Error err;
    bool loadedNow = false;
    std::call_once(loaded_, [&] {
      loadedNow = true;
      err = persistor_->Load(data_);
    });
    // Outside call_once: a throwing handler must not leave the guard unset.
    if (loadedNow && err) Report(err);
  }

  void Report(const Error& err) {
    if (onError_) onError_(err);
  }

  Data data_;
  std::unique_ptr<Persistor> persistor_;
  ErrorHandler onError_;
  std::once_flag loaded_;
  std::shared_mutex mutex_;
};

}  // namespace sdk::configuration
