// Bytes from the operating system's random source.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/result.h"

namespace kg::os {

// Fills all of `bytes`; fails with the operating system's error text.
Status fill_random_bytes(std::span<std::uint8_t> bytes);

}  // namespace kg::os
