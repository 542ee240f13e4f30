/*
 * Reads and writes the icon group layout described in the header, and picks one image for a
 * requested size. The data spans that read_icon_group returns view the caller's buffer, so they
 * stay valid only while that buffer lives; write_icon_group copies the bytes from whatever spans
 * the images hold.
 */
#include "platform/shell/policy/icon_group.h"

#include <cstddef>

namespace kg::shell {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint16_t kIconType = 1;

// Assembles `length` bytes from `at` as a little-endian number by walking from the last byte back
// to the first, so {0x34, 0x12} gives 0x1234; callers check the bounds first.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = length; i-- > 0;)
    value = (value << 8) | bytes[at + i];
  return value;
}

void write_le(std::vector<std::uint8_t>& out, std::uint32_t value, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t extent(std::uint8_t stored) {
  return stored == 0 ? 256 : stored;
}

std::uint64_t area(const IconGroupImage& image) {
  return std::uint64_t{image.width} * image.height;
}

}  // namespace

Result<std::vector<IconGroupImage>> read_icon_group(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderSize || read_le(file, 0, 2) != 0 || read_le(file, 2, 2) != kIconType)
    return fail("not an icon group");
  const std::size_t count = read_le(file, 4, 2);
  if (count == 0)
    return fail("the icon group holds no image");
  // The count comes from 16 bits, so the needed size is at most 6 + 65535 * 16 and the product
  // cannot overflow.
  if (file.size() < kHeaderSize + count * kEntrySize)
    return fail("the icon group's directory is cut short");
  std::vector<IconGroupImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kHeaderSize + i * kEntrySize;
    IconGroupImage image;
    image.width = extent(file[at]);
    image.height = extent(file[at + 1]);
    image.colours = file[at + 2];
    image.planes = static_cast<std::uint16_t>(read_le(file, at + 4, 2));
    image.bits_per_pixel = static_cast<std::uint16_t>(read_le(file, at + 6, 2));
    const std::size_t size = read_le(file, at + 8, 4);
    const std::size_t offset = read_le(file, at + 12, 4);
    // Comparing the offset first and then the size against the bytes left never computes offset +
    // size, so it cannot wrap; data ending exactly at the file's end passes.
    if (offset > file.size() || size > file.size() - offset)
      return fail("an image of the icon group lies outside it");
    image.data = file.subspan(offset, size);
    images.push_back(image);
  }
  return images;
}

const IconGroupImage& best_icon_image(const std::vector<IconGroupImage>& images, IconSize size) {
  const IconGroupImage* smallest_larger = nullptr;
  const IconGroupImage* largest = &images.front();
  // One pass keeps both fallbacks and returns at once on an exact match; equal areas keep the
  // earlier image. For 32 x 32 among 16, 24, 48 and 256 squares, 48 is chosen.
  for (const IconGroupImage& image : images) {
    if (image.width == size.width && image.height == size.height)
      return image;
    if (image.width >= size.width && image.height >= size.height &&
        (!smallest_larger || area(image) < area(*smallest_larger))) {
      smallest_larger = &image;
    }
    if (area(image) > area(*largest))
      largest = &image;
  }
  return smallest_larger ? *smallest_larger : *largest;
}

std::vector<std::uint8_t> write_icon_group(const std::vector<IconGroupImage>& images) {
  std::vector<std::uint8_t> out;
  write_le(out, 0, 2);
  write_le(out, kIconType, 2);
  write_le(out, static_cast<std::uint32_t>(images.size()), 2);
  // Data starts right after the directory: with two images the first data byte is at 6 + 2 * 16 =
  // 38, and each later image follows the previous one's bytes.
  std::size_t offset = kHeaderSize + images.size() * kEntrySize;
  for (const IconGroupImage& image : images) {
    out.push_back(static_cast<std::uint8_t>(image.width >= 256 ? 0 : image.width));
    out.push_back(static_cast<std::uint8_t>(image.height >= 256 ? 0 : image.height));
    out.push_back(image.colours);
    out.push_back(0);
    write_le(out, image.planes, 2);
    write_le(out, image.bits_per_pixel, 2);
    write_le(out, static_cast<std::uint32_t>(image.data.size()), 4);
    write_le(out, static_cast<std::uint32_t>(offset), 4);
    offset += image.data.size();
  }
  for (const IconGroupImage& image : images)
    out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

}  // namespace kg::shell
