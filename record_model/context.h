// A request-scoped context: immutable values bound to names, each binding
// making a new context that shares its parent.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <string_view>

namespace record_model {

class Context {
 public:
  // The empty context.
  Context() = default;

  Context WithValue(std::string key, std::any value) const;
  // The nearest binding of key, or none.
  const std::any* Value(std::string_view key) const;

 private:
  struct Binding {
    std::string key;
    std::any value;
    std::shared_ptr<const Binding> parent;
  };
  explicit Context(std::shared_ptr<const Binding> head) : head_(std::move(head)) {}

  std::shared_ptr<const Binding> head_;
};

}  // namespace record_model
