// Bytes from the kernel's random source.
#pragma once

#include <cstddef>

#include "sdk/errors/error.h"

namespace sdk::rest {

Error FillRandom(unsigned char* data, std::size_t size);

}  // namespace sdk::rest
