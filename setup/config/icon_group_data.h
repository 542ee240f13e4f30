// The executable's icon group (the icon file layout: six PNG images of the product logo), built
// into the program from the images in icons/.
#pragma once

#include <cstdint>
#include <span>

namespace kg::setup {

std::span<const std::uint8_t> embedded_icon_group();

}  // namespace kg::setup
