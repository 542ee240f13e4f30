// The default window icon: the executable's icon read once at start-up as a plain RGBA image,
// given to every window that sets no icon of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/base/result.h"

namespace kg::shell {

struct DefaultWindowIcon {
  // 4 bytes per pixel (red, green, blue, alpha), rows from top to bottom.
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct IconSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const IconSize&) const = default;
};

// The size to load the icon at from the system's large-icon width and height: each value below 1
// becomes 32, independently of the other.
IconSize large_icon_size(int metric_width, int metric_height);

// Whether any pixel of 32-bit pixels (alpha in the fourth byte) has a non-zero alpha.
bool has_alpha(std::span<const std::uint8_t> pixels);

// Gives colour pixels an alpha from an icon's mask: for every pixel index below the smaller of
// the two pixel counts, alpha 255 where the mask pixel's first byte is 0 (black) and 0 elsewhere.
void apply_alpha_from_mask(std::span<std::uint8_t> colour, std::span<const std::uint8_t> mask);

// Exchanges the first and third byte of every whole 4-byte pixel (blue, green, red, alpha to red,
// green, blue, alpha, and back).
void swap_red_and_blue(std::span<std::uint8_t> pixels);

// The RGBA pixels of an icon whose colour bitmap reads as `colour_bgra` (blue, green, red, alpha):
// a colour image without any alpha takes its alpha from the mask, which `read_mask` reads only
// then; a failed mask read fails the whole.
Result<std::vector<std::uint8_t>> icon_pixels(
    std::vector<std::uint8_t> colour_bgra,
    const std::function<Result<std::vector<std::uint8_t>>()>& read_mask);

}  // namespace kg::shell
