// Reading one typed line for a prompt.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "sdk/errors/error.h"

namespace sdk::terminal {

// The descriptor of the stream when it is an interactive console.
std::optional<int> ConsoleOf(const std::istream& in);

// Reads byte by byte up to a line feed and trims surrounding white space,
// Unicode spaces included (a full-width space typed after an answer).
// End of input discards a partial line and is reported as the error "EOF".
Result<std::string> ReadLine(std::istream& in);

// Reads a line from a console with echo switched off. Until the saved mode is
// back, an interrupt or termination signal restores it and ends the process
// with status 2.
Result<std::string> ReadHiddenLine(int fd);

}  // namespace sdk::terminal
