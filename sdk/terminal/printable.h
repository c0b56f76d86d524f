// Text from a service reply or a command line, made safe to show: a control
// character in it could otherwise move the cursor, clear the screen or set
// the window title of the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace sdk::terminal {

// The text with every control character (C0 but line feed and tab, DEL, C1,
// the bidirectional controls U+202A-U+202E and U+2066-U+2069) and every byte
// that is not part of well-formed UTF-8 written as an escape: \a \b \f \r
// \v, \xNN for other single bytes, \uNNNN for the other characters.
// Printable text, backslashes included, is kept byte for byte.
std::string Printable(std::string_view text);

// As Printable, for a text the caller no longer needs: one that needs no
// escape, nearly every message, is handed back as it is, without a copy.
std::string MakePrintable(std::string text);

// A value from a reply (a table cell, a line of details): as Printable, with
// line feeds and tabs escaped too (\n, \t), so a value cannot start a line
// of its own or shift the columns after it.
std::string PrintableValue(std::string_view text);

// As PrintableValue, for a text the caller no longer needs: printable ASCII,
// the text of nearly every reply, is handed back as it is, without a copy.
std::string MakePrintableValue(std::string text);

// As Printable, but for text this program composed itself: the colour
// sequences of the colour functions and a carriage return that ends a line
// before its line feed (the wire form of a request dump) stay as they are.
std::string PrintableKeepingColors(std::string_view text);

}  // namespace sdk::terminal
