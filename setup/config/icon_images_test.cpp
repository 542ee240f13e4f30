// The executable's icon images against the page's logo, drawn afresh at each image's size.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/shell/policy/icon_group.h"
#include "setup/config/icon_group_data.h"

namespace kg::setup {
namespace {

GdkPixbuf* decoded_png(std::span<const std::uint8_t> data) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  const bool written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (image != nullptr) {
    g_object_ref(image);
  }
  g_object_unref(loader);
  return image;
}

// Mean difference of two RGBA images of one size, per channel, with colours weighted by their
// alpha so that fully transparent pixels compare equal whatever colour they carry.
double mean_difference(GdkPixbuf* a, GdkPixbuf* b) {
  const int width = gdk_pixbuf_get_width(a);
  const int height = gdk_pixbuf_get_height(a);
  const guint8* pa = gdk_pixbuf_get_pixels(a);
  const guint8* pb = gdk_pixbuf_get_pixels(b);
  long total = 0;
  for (int y = 0; y < height; ++y) {
    const guint8* ra = pa + y * gdk_pixbuf_get_rowstride(a);
    const guint8* rb = pb + y * gdk_pixbuf_get_rowstride(b);
    for (int x = 0; x < width * 4; x += 4) {
      for (int c = 0; c < 3; ++c) {
        total += std::abs(ra[x + c] * ra[x + 3] - rb[x + c] * rb[x + 3]) / 255;
      }
      total += std::abs(ra[x + 3] - rb[x + 3]);
    }
  }
  return static_cast<double>(total) / (width * height * 4);
}

TEST(EmbeddedIconGroup, ImagesAreThePageLogo) {
  auto images = shell::read_icon_group(embedded_icon_group());
  ASSERT_TRUE(images) << images.error();
  for (const shell::IconGroupImage& image : *images) {
    const int size = static_cast<int>(image.width);
    GdkPixbuf* icon = decoded_png(image.data);
    GdkPixbuf* logo = gdk_pixbuf_new_from_file_at_size(KG_PAGE_LOGO, size, size, nullptr);
    ASSERT_NE(icon, nullptr) << size;
    ASSERT_NE(logo, nullptr) << "the page logo, drawn at " << size;
    ASSERT_EQ(gdk_pixbuf_get_width(logo), size);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(icon) && gdk_pixbuf_get_has_alpha(logo));
    EXPECT_LT(mean_difference(icon, logo), 10.0) << size << " x " << size;
    g_object_unref(logo);
    g_object_unref(icon);
  }
}

}  // namespace
}  // namespace kg::setup
