/*
 * Turns an embedded icon group into the default window icon. read_icon_group parses the group,
 * best_icon_image picks the image for the 32 x 32 size from large_icon_size, and decode runs it
 * through a gdk-pixbuf loader into a four-channel pixbuf. That pixbuf is scaled bilinearly to the
 * size, laid out as BGRA bytes, and a mask is derived from its alpha. icon_pixels combines colour
 * and mask into the RGBA pixels of DefaultWindowIcon. GObjects are held in unique_ptrs that call
 * g_object_unref.
 */
#include "platform/shell/icon_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/policy/icon_group.h"

namespace kg::shell {
namespace {

constexpr int kLargeIconMetric = 32;

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, GObjectRelease>;
using PixbufLoader = std::unique_ptr<GdkPixbufLoader, GObjectRelease>;

// Takes ownership of `error` and frees it; the fallback covers a failure that set no GError.
std::string take_message(GError* error, std::string_view fallback) {
  if (!error)
    return std::string(fallback);
  std::string message = error->message;
  g_error_free(error);
  return message;
}

Result<Pixbuf> decode(std::span<const std::uint8_t> data) {
  GError* error = nullptr;
  PixbufLoader loader(gdk_pixbuf_loader_new());
  const bool written = gdk_pixbuf_loader_write(loader.get(), data.data(), data.size(), &error);
  // The loader is always closed; after a failed write the error already holds a message, so close
  // gets no error pointer and cannot overwrite it.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed)
    return fail("the icon image cannot be read: " + take_message(error, "no image"));
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!image)
    return fail("the icon image cannot be read: no image");
  // The loader keeps its own pixbuf, so a new four-channel copy is returned; bgra_pixels relies on
  // 4 bytes per pixel whether or not the source had alpha.
  return Pixbuf(gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0));
}

// The scaled image as 32-bit pixels (blue, green, red, alpha), rows top to bottom.
std::vector<std::uint8_t> bgra_pixels(GdkPixbuf* image) {
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guint8* rows = gdk_pixbuf_read_pixels(image);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    // Rows may be padded, so each one starts at y * stride rather than y * width * 4.
    const guint8* pixel = rows + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, pixel += 4) {
      // Swaps red and blue: a pixbuf pixel (R, G, B, A) becomes (B, G, R, A).
      out[at++] = pixel[2];
      out[at++] = pixel[1];
      out[at++] = pixel[0];
      out[at++] = pixel[3];
    }
  }
  return out;
}

// The mask as Windows reads it at 32 bits: black (0, 0, 0, 0) where the image shows, white
// (255, 255, 255, 0) where it is fully transparent.
std::vector<std::uint8_t> mask_pixels(const std::vector<std::uint8_t>& colour_bgra) {
  std::vector<std::uint8_t> mask(colour_bgra.size(), 0);
  for (std::size_t i = 0; i + 4 <= colour_bgra.size(); i += 4) {
    // Only alpha 0 counts as transparent: a pixel of alpha 128 still gets a black mask entry.
    const std::uint8_t shade = colour_bgra[i + 3] == 0 ? 255 : 0;
    mask[i] = mask[i + 1] = mask[i + 2] = shade;
  }
  return mask;
}

}  // namespace

Result<DefaultWindowIcon> load_default_window_icon(std::span<const std::uint8_t> icon_group) {
  const IconSize size = large_icon_size(kLargeIconMetric, kLargeIconMetric);
  auto images = read_icon_group(icon_group);
  if (!images)
    return fail(std::move(images).error());
  auto decoded = decode(best_icon_image(*images, size).data);
  if (!decoded)
    return fail(std::move(decoded).error());
  Pixbuf scaled(gdk_pixbuf_scale_simple(decoded->get(), static_cast<int>(size.width),
                                        static_cast<int>(size.height), GDK_INTERP_BILINEAR));
  if (!scaled)
    return fail("the icon image cannot be scaled");
  std::vector<std::uint8_t> colour = bgra_pixels(scaled.get());
  // icon_pixels reads the mask through a callable that returns a Result; this one cannot fail.
  auto read_mask = [mask = mask_pixels(colour)]() -> Result<std::vector<std::uint8_t>> {
    return mask;
  };
  auto rgba = icon_pixels(std::move(colour), read_mask);
  if (!rgba)
    return fail(std::move(rgba).error());
  return DefaultWindowIcon{std::move(*rgba), size.width, size.height};
}

}  // namespace kg::shell
