// An icon group in the icon file layout: a directory of images followed by the images' data.
// Header: reserved 0, type 1, image count (little-endian 16-bit each); then 16 bytes per image:
// width, height (one byte each, 0 for 256), colour count, reserved, planes (16-bit), bits per
// pixel (16-bit), data size (32-bit), data offset from the start of the file (32-bit).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/result.h"
#include "platform/shell/policy/window_icon.h"

namespace kg::shell {

struct IconGroupImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t colours = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits_per_pixel = 0;
  std::span<const std::uint8_t> data;
};

// The images in directory order. Fails for a wrong header, no image, or an image whose data lies
// outside the file.
Result<std::vector<IconGroupImage>> read_icon_group(std::span<const std::uint8_t> file);

// The image that fits `size` best: one of that very size, else the smallest at least as large in
// both directions, else the largest. `images` must not be empty.
const IconGroupImage& best_icon_image(const std::vector<IconGroupImage>& images, IconSize size);

// The icon file of `images` (each with its data) in the order given, data following the
// directory in the same order.
std::vector<std::uint8_t> write_icon_group(const std::vector<IconGroupImage>& images);

}  // namespace kg::shell
