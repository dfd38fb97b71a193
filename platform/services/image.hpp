#pragma once
// The shell's pictures ("plugin:image|..."): made from PNG bytes or from RGBA pixels
// with their size, held by the page by number, and handed to the clipboard. Sizes are
// checked before anything is decoded or kept.
#include <cstdint>
#include <memory>
#include <span>

#include "manifest/rgba_image.hpp"
#include "platform/builder.hpp"
#include "platform/services/resources.hpp"

namespace platform {

// The largest picture side the shell accepts.
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 8192;
// Pictures held at once; making another drops the oldest.
inline constexpr std::size_t MAX_HELD_IMAGES = 8;

class ImageResource final : public Resource {
 public:
  explicit ImageResource(manifest::RgbaImage image) : image_(std::move(image)) {}
  const manifest::RgbaImage& image() const { return image_; }

 private:
  manifest::RgbaImage image_;
};

Result<manifest::RgbaImage> image_from_png(std::span<const std::uint8_t> png);
Result<manifest::RgbaImage> image_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height);

// The core service "image": from_bytes (PNG body), new (RGBA body with {width, height}),
// size and rgba.
std::unique_ptr<Service> make_image_service();

}  // namespace platform
