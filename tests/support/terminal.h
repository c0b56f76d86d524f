// Helpers shared by the terminal tests.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "sdk/terminal/colors.h"

namespace sdk::terminal {

// Forces the colour switch for one test and puts the previous value back.
class ScopedColors {
 public:
  explicit ScopedColors(bool on) : previous_(ColorsOn()) { SetColorsOn(on); }
  ~ScopedColors() { SetColorsOn(previous_); }
  ScopedColors(const ScopedColors&) = delete;
  ScopedColors& operator=(const ScopedColors&) = delete;

 private:
  bool previous_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace sdk::terminal
