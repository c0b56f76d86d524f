/*
 * Reads one setting by trying its current variable and then its older one, skipping unset or empty
 * values.
 */
#include "sdk/plugin/env.h"

#include <cstdlib>

namespace sdk::plugin {

std::string Env::Get() const {
  for (const char* name : {current, older}) {
    if (name == nullptr) continue;
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

}  // namespace sdk::plugin
