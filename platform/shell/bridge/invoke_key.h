// The invoke key: a secret fresh for each process that the shell's bridge script attaches to
// every page call; calls without it are dropped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/result.h"

namespace kg::shell {

// 16 bytes from the operating system's random source as 20 characters of Z85.
Result<std::string> new_invoke_key();

// Z85 text of `bytes`, whose length must be a multiple of 4 (5 characters per 4 bytes).
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kg::shell
