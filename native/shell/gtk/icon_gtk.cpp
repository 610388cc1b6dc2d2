/*
 * Turns PNG bytes into a tightly packed RGBA icon through a GdkPixbuf loader, yielding nothing if
 * loading, closing or converting fails.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "shell/icon.h"

namespace vendaro::shell {

std::optional<Icon> decode_png_icon(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return std::nullopt;
  bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
  // The loader has to be closed before it is released, even after a failed write, so the close
  // call stands first and is not short-circuited away.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* decoded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<Icon> icon;
  if (decoded != nullptr) {
    // Normalise to 8-bit RGBA whatever the file stored.
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0);
    if (rgba != nullptr) {
      Icon out;
      out.width = gdk_pixbuf_get_width(rgba);
      out.height = gdk_pixbuf_get_height(rgba);
      int stride = gdk_pixbuf_get_rowstride(rgba);
      // Rows are copied singly because the row stride may exceed the pixel bytes: a 3-pixel row
      // fills 12 bytes, and the rest is padding.
      const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
      out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
      for (int y = 0; y < out.height; ++y)
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * out.width * 4,
                    pixels + static_cast<std::size_t>(y) * stride,
                    static_cast<std::size_t>(out.width) * 4);
      icon = std::move(out);
      g_object_unref(rgba);
    }
  }
  // The decoded pixbuf belongs to the loader, so this release comes last.
  g_object_unref(loader);
  return icon;
}

}  // namespace vendaro::shell
