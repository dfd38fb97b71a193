#include "manifest/rgba_image.hpp"

#include <png.h>

#include <cstring>
#include <limits>

namespace manifest {
namespace {

// Frees whatever libpng holds for the image on every way out.
struct PngImage {
  png_image image;
  PngImage() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, std::uint32_t max_width,
                                    std::uint32_t max_height) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  PngImage png;
  // Reads the header only: the size is known before a single pixel is decoded.
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) return std::nullopt;
  const std::uint32_t width = png.image.width, height = png.image.height;
  if (width == 0 || height == 0 || width > max_width || height > max_height) return std::nullopt;
  const std::uint64_t size = std::uint64_t{width} * height * 4;
  if (size > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  png.image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<std::size_t>(size));
  if (!png_image_finish_read(&png.image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

}  // namespace manifest
