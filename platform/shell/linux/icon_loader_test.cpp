/*
 * Tests load_default_window_icon on icon groups built in memory. png draws square RGBA images with
 * gdk-pixbuf, entry and write_icon_group pack them into a group, and pixel_at reads one pixel of
 * the result. Together they check which image is chosen, the scaling to 32 x 32, the
 * red-green-blue-alpha order of the output and the failures on bad input.
 */
#include "platform/shell/icon_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/shell/policy/icon_group.h"

namespace kg::shell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// A PNG of one colour, with the top-left pixel in another.
Bytes png(int size, Rgba fill, Rgba corner) {
  // Eight bits per channel with alpha gives 4 bytes per pixel, which the x * 4 offset below relies
  // on.
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  const int stride = gdk_pixbuf_get_rowstride(image);
  guint8* pixels = gdk_pixbuf_get_pixels(image);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The distinct corner lets a test see whether the image kept its orientation and channel
      // order.
      const Rgba& colour = x == 0 && y == 0 ? corner : fill;
      std::copy(colour.begin(), colour.end(), pixels + y * stride + x * 4);
    }
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(image, &buffer, &length, "png", nullptr, nullptr));
  Bytes out(buffer, buffer + length);
  g_free(buffer);
  g_object_unref(image);
  return out;
}

Rgba pixel_at(const DefaultWindowIcon& icon, std::uint32_t x, std::uint32_t y) {
  // For x = 31, y = 31 in a 32-wide icon: (31 * 32 + 31) * 4 = 4092.
  const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
  return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

IconGroupImage entry(int size, const Bytes& data) {
  return {static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), 0, 1, 32, data};
}

// With an exact 32 x 32 image present, its corner {1, 2, 3, 128} must come out unchanged, showing
// that partial alpha survives and red and blue are not swapped.
TEST(IconLoader, TakesTheLargeIconSizedImageInRedGreenBlueAlphaOrder) {
  const Bytes small = png(16, {200, 0, 0, 255}, {0, 0, 0, 0});
  const Bytes exact = png(32, {10, 200, 30, 255}, {1, 2, 3, 128});
  const Bytes large = png(64, {0, 0, 200, 255}, {0, 0, 0, 0});
  const Bytes group = write_icon_group({entry(16, small), entry(32, exact), entry(64, large)});
  auto icon = load_default_window_icon(group);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->rgba.size(), 32u * 32 * 4);
  EXPECT_EQ(pixel_at(*icon, 0, 0), (Rgba{1, 2, 3, 128}));
  EXPECT_EQ(pixel_at(*icon, 31, 31), (Rgba{10, 200, 30, 255}));
}

// Neither image is 32 x 32; the centre pixel is the 64 x 64 image's blue, so that image is the one
// scaled down. Each image is one flat colour, so scaling keeps it exact.
TEST(IconLoader, ScalesTheBestImageWhenNoneHasTheSize) {
  const Bytes group = write_icon_group({entry(16, png(16, {200, 0, 0, 255}, {200, 0, 0, 255})),
                                        entry(64, png(64, {0, 0, 200, 255}, {0, 0, 200, 255}))});
  auto icon = load_default_window_icon(group);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  EXPECT_EQ(pixel_at(*icon, 16, 16), (Rgba{0, 0, 200, 255}));
}

TEST(IconLoader, FailsForAMissingOrUnreadableIcon) {
  // An empty group, an entry that is not a PNG and a truncated PNG must each fail.
  EXPECT_FALSE(load_default_window_icon({}));
  const Bytes not_png = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_FALSE(load_default_window_icon(write_icon_group({entry(32, not_png)})));
  Bytes cut = png(32, {1, 2, 3, 255}, {1, 2, 3, 255});
  cut.resize(30);  // the signature and part of the header
  EXPECT_FALSE(load_default_window_icon(write_icon_group({entry(32, cut)})));
}

}  // namespace
}  // namespace kg::shell
