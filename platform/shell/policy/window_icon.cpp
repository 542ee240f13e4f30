/*
 * Converts an icon's colour bitmap from blue-green-red-alpha to red-green-blue-alpha. icon_pixels
 * keeps the bitmap's own alpha when any pixel has some; otherwise it calls read_mask and derives
 * alpha from the mask. It then swaps red and blue, and a failed mask read returns that error
 * unchanged. large_icon_size separately picks the load size from the system metrics.
 */
#include "platform/shell/policy/window_icon.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace kg::shell {
namespace {

constexpr std::uint32_t kFallbackIconSize = 32;

std::uint32_t icon_extent(int metric) {
  return metric < 1 ? kFallbackIconSize : static_cast<std::uint32_t>(metric);
}

}  // namespace

IconSize large_icon_size(int metric_width, int metric_height) {
  return {icon_extent(metric_width), icon_extent(metric_height)};
}

bool has_alpha(std::span<const std::uint8_t> pixels) {
  for (std::size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] != 0)
      return true;
  }
  return false;
}

void apply_alpha_from_mask(std::span<std::uint8_t> colour, std::span<const std::uint8_t> mask) {
  // Colour pixels beyond the shorter buffer keep their alpha, and a trailing partial pixel in
  // either buffer is ignored.
  const std::size_t count = std::min(colour.size() / 4, mask.size() / 4);
  for (std::size_t i = 0; i < count; ++i)
    colour[i * 4 + 3] = mask[i * 4] == 0 ? 255 : 0;
}

void swap_red_and_blue(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4)
    std::swap(pixels[i], pixels[i + 2]);
}

Result<std::vector<std::uint8_t>> icon_pixels(
    std::vector<std::uint8_t> colour_bgra,
    const std::function<Result<std::vector<std::uint8_t>>()>& read_mask) {
  // An all-zero alpha channel counts as none, so a fully transparent image also takes its alpha
  // from the mask.
  if (!has_alpha(colour_bgra)) {
    auto mask = read_mask();
    if (!mask)
      return fail(std::move(mask).error());
    apply_alpha_from_mask(colour_bgra, *mask);
  }
  swap_red_and_blue(colour_bgra);
  return colour_bgra;
}

}  // namespace kg::shell
