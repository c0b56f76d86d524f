// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace sdk {

// The length of the well-formed UTF-8 sequence text starts with (1 for an
// ASCII byte), 0 if none.
std::size_t UTF8SequenceLength(std::string_view text);

// Whether the whole text is well-formed UTF-8.
bool IsUTF8(std::string_view text);

}  // namespace sdk
