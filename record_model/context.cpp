/*
 * WithValue prepends a binding pointing at the current chain, and Value walks newest first, so a
 * rebinding shadows the older value without changing it.
 */
#include "record_model/context.h"

namespace record_model {

Context Context::WithValue(std::string key, std::any value) const {
  return Context(std::make_shared<const Binding>(Binding{std::move(key), std::move(value), head_}));
}

const std::any* Context::Value(std::string_view key) const {
  for (const Binding* b = head_.get(); b != nullptr; b = b->parent.get()) {
    if (b->key == key) return &b->value;
  }
  return nullptr;
}

}  // namespace record_model
