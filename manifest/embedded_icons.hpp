#pragma once
// Pictures stored in the program, as PNG bytes: the notification-area image (44 x 44
// RGBA) and the window's default icon.
#include <cstdint>
#include <span>

namespace manifest {

std::span<const std::uint8_t> tray_icon_png();
std::span<const std::uint8_t> window_icon_png();

}  // namespace manifest
