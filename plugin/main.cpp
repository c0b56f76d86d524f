#include <iostream>

#include "cli/app.h"
#include "plugin/entry.h"
#include "plugin/models/models.h"
#include "sdk/errors/error.h"
#include "sdk/terminal/streams.h"

int main(int argc, char** argv) {
  cli::ProcessArgs().assign(argv, argv + argc);
  // The shared texts as the start-up (English) translator renders them.
  plugin::models::Reload();
  try {
    return plugin::RunEntry(sdk::terminal::StdOut());
  } catch (const sdk::FatalError& fatal) {
    // Raised while the metadata was gathered, outside the command's guard.
    sdk::terminal::StdErr() << fatal.what() << "\n" << std::flush;
    return 1;
  }
}
