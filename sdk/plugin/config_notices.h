// What the plug-in tells the user about the host's files it could not read:
// the storage layer hands it the facts, this words them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sdk/configuration/environment.h"
#include "sdk/configuration/persistor.h"

namespace sdk::plugin {

// The translated notice about a file set aside, a line of its own.
std::string MovedAsideNotice(const configuration::MovedAside& moved);

// The warning about a file that is not a JSON object, a line of its own, in
// the language of locale ("de_DE"); the current one when empty.
std::string UnreadableFileNotice(const configuration::UnreadableFile& file, std::string_view locale = {});

// Prints the notice about a file set aside on standard error at once.
void MovedAsideOnStderr(const configuration::MovedAside& moved);

// The warning in the language of the system's locale (LC_ALL, LC_MESSAGES,
// LANG): the locale the file would choose is in that file. To sink, or at
// once to standard error when there is none.
configuration::DiskPersistor::Warn WarnTo(const configuration::Environment& env,
                                          std::function<void(const std::string&)> sink = nullptr);

}  // namespace sdk::plugin
