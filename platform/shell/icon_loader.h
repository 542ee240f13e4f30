// Reads the default window icon from the executable's icon group.
//
// Linux executables carry no icon resources: the program embeds its icon group (the icon file
// layout, PNG-compressed images) and hands it in. Linux has no large-icon metric either; the size
// is the one Windows reports to a program that is not DPI-aware, 32 x 32. The image of the group
// that fits that size best is decoded, scaled to it and read back as a colour bitmap and a mask,
// as Windows hands an icon over.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/result.h"
#include "platform/shell/policy/window_icon.h"

namespace kg::shell {

Result<DefaultWindowIcon> load_default_window_icon(std::span<const std::uint8_t> icon_group);

}  // namespace kg::shell
