#pragma once
// Pictures stored in the program: the tray image and the window icon, as PNG bytes.
#include <cstdint>
#include <span>

namespace manifest {

std::span<const std::uint8_t> tray_icon_png();
std::span<const std::uint8_t> window_icon_png();

}  // namespace manifest
