/*
 * Keeps named preprocessors in one process-wide map behind a mutex, created on first use, so
 * registration and lookup from different threads are serialized.
 */
#include "record_model/preprocessor.h"

#include <map>
#include <mutex>

namespace record_model {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, Preprocessor, std::less<>> entries;
};

Registry& Preprocessors() {
  static Registry registry;
  return registry;
}

}  // namespace

bool RegisterPreprocessor(std::string name, const Preprocessor& preprocessor) {
  Registry& registry = Preprocessors();
  std::lock_guard lock(registry.mutex);
  // try_emplace adds nothing when the name exists; .second reports which happened.
  return registry.entries.try_emplace(std::move(name), preprocessor).second;
}

Preprocessor LookupPreprocessor(std::string_view name) {
  Registry& registry = Preprocessors();
  std::lock_guard lock(registry.mutex);
  auto it = registry.entries.find(name);
  // Returns a copy, so the caller runs it after the lock is released.
  return it == registry.entries.end() ? Preprocessor() : it->second;
}

}  // namespace record_model
