#pragma once
// Pictures as 8-bit RGBA pixels, and the one PNG decoder of the program.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace manifest {

struct RgbaImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// Decodes a PNG into RGBA. The size in the header is checked before any pixel is
// decoded: a picture wider or taller than the limits is refused, so a small file that
// claims a huge picture costs nothing.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, std::uint32_t max_width,
                                    std::uint32_t max_height);

}  // namespace manifest
