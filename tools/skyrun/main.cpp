// skyrun: a minimal stand-in of the host tool.

#include <filesystem>
#include <iostream>

#include "tools/skyrun/commands.h"

// environ is the process environment, read below in place of repeated getenv calls.
extern char** environ;

int main(int argc, char** argv) {
  tools::skyrun::Environment env;
  // Each entry is split at its first '=', so a value may itself hold '='. Entries without '=' are
  // skipped, and for a repeated name emplace keeps the first.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::size_t eq = text.find('=');
    if (eq != std::string::npos) env.emplace(text.substr(0, eq), text.substr(eq + 1));
  }
  std::error_code ec;
  // /proc/self/exe names the running binary even when it was started through a link; where it
  // cannot be read, argv[0] is used instead.
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) self = argv[0];
  return tools::skyrun::RunSkyrun(std::vector<std::string>(argv + 1, argv + argc), env, self, std::cout,
                                  std::cerr);
}
