// The process environment behind an interface, so that directory selection
// (including the Windows home rule) can be exercised without touching the
// real environment.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace sdk::configuration {

class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; empty when unset.
  virtual std::string Getenv(const std::string& name) const = 0;
  virtual bool IsWindows() const = 0;
  // The home directory on systems other than Windows.
  virtual std::string PosixHome() const = 0;
};

// The real process environment.
const Environment& ProcessEnvironment();

// A fixed set of variables. Home on POSIX systems is "HOME".
class MapEnvironment final : public Environment {
 public:
  explicit MapEnvironment(std::map<std::string, std::string> vars = {}, bool windows = false)
      : vars_(std::move(vars)), windows_(windows) {}
  std::string Getenv(const std::string& name) const override {
    auto it = vars_.find(name);
    return it == vars_.end() ? std::string() : it->second;
  }
  bool IsWindows() const override { return windows_; }
  std::string PosixHome() const override { return Getenv("HOME"); }
  void Set(const std::string& name, std::string value) { vars_[name] = std::move(value); }

 private:
  std::map<std::string, std::string> vars_;
  bool windows_;
};

// The first non-empty value of the named variables, in order.
std::string FirstNonEmpty(const Environment& env, std::initializer_list<const char*> names);

}  // namespace sdk::configuration
