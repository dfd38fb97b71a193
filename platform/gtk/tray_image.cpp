/*
 * Checks tray images and converts them; the check comes first, since the conversions rely on its
 * size limits.
 */
#include "platform/gtk/tray_image.hpp"

#include <limits>

namespace platform::gtk {

bool rgba_image_is_whole(const manifest::RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return false;
  // The toolkit and D-Bus both carry sizes as signed 32-bit values.
  constexpr std::uint64_t LIMIT = std::numeric_limits<std::int32_t>::max();
  // Computed in 64 bits, so neither this nor row * height can wrap. The widest accepted image is
  // 536870911 pixels, whose row is 2147483644 bytes.
  const std::uint64_t row = std::uint64_t{image.width} * 4;
  if (image.width > LIMIT || image.height > LIMIT || row > LIMIT) return false;
  return image.rgba.size() == row * image.height;
}

std::vector<std::uint8_t> argb32_big_endian(const manifest::RgbaImage& image) {
  std::vector<std::uint8_t> out(image.rgba.size());
  // Moves alpha to the front: the bytes 1, 2, 3, 4 become 4, 1, 2, 3.
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    out[i] = image.rgba[i + 3];
    out[i + 1] = image.rgba[i];
    out[i + 2] = image.rgba[i + 1];
    out[i + 3] = image.rgba[i + 2];
  }
  return out;
}

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const manifest::RgbaImage& image) {
  // Copies the pixels; the pixbuf then keeps this block alive.
  const GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         static_cast<int>(image.width), static_cast<int>(image.height),
                                                         static_cast<int>(image.width) * 4));
}

}  // namespace platform::gtk
