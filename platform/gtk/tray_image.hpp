#pragma once
// Tray images in the forms the two kinds of notification area take.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

#include "manifest/rgba_image.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace platform::gtk {

// True when the pixel buffer holds exactly width x height RGBA pixels (and is not empty).
bool rgba_image_is_whole(const manifest::RgbaImage& image);

// StatusNotifierItem pixmaps: ARGB32 in network byte order, i.e. A, R, G, B per pixel,
// straight (not premultiplied) alpha. Expects a whole image.
std::vector<std::uint8_t> argb32_big_endian(const manifest::RgbaImage& image);

// A pixbuf that owns a copy of the pixels. Expects a whole image.
GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const manifest::RgbaImage& image);

}  // namespace platform::gtk
