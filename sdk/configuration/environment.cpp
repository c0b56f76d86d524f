/*
 * Supplies the real process environment: variables read through getenv, the platform fixed at
 * compile time, and a POSIX home taken from HOME or else the account database. ProcessEnvironment
 * hands out one shared instance, and FirstNonEmpty walks variable names in order.
 */
#include "sdk/configuration/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sdk::configuration {
namespace {

class RealEnvironment final : public Environment {
 public:
  std::string Getenv(const std::string& name) const override {
    const char* v = std::getenv(name.c_str());
    return v == nullptr ? std::string() : std::string(v);
  }
  bool IsWindows() const override {
#ifdef _WIN32
    return true;
#else
    return false;
#endif
  }
  // $HOME, else the account database's entry for the real user.
  std::string PosixHome() const override {
    std::string home = Getenv("HOME");
    if (!home.empty()) return home;
    // sysconf may answer -1 when there is no fixed limit; the buffer then falls back to 16384
    // bytes.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // A failed lookup, a missing entry or a null directory all give an empty home.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr) {
      return found->pw_dir;
    }
    return "";
  }
};

}  // namespace

const Environment& ProcessEnvironment() {
  static const RealEnvironment env;
  return env;
}

std::string FirstNonEmpty(const Environment& env, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::string v = env.Getenv(name);
    if (!v.empty()) return v;
  }
  return "";
}

}  // namespace sdk::configuration
