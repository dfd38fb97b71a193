#pragma once
// The window's light or dark appearance, the file that keeps it, and the taskbar badge.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/window.hpp"

namespace brindlemoor {

inline constexpr platform::Rgba LIGHT_BACKGROUND{251, 248, 243, 255};
inline constexpr platform::Rgba DARK_BACKGROUND{20, 19, 18, 255};
inline constexpr const char* APPEARANCE_FILE = "appearance";
// Largest badge picture accepted; the page sends 32 x 32.
inline constexpr std::uint32_t MAX_BADGE_SIDE = 256;

// Exactly "light" or "dark" stay; every other text becomes "system".
std::string normalize_appearance_mode(std::string_view mode);

void apply_appearance(platform::Window& window, std::string_view mode);

// The stored mode exactly as written (no trimming), or "system" when the directory,
// the file or valid UTF-8 text is missing.
std::string read_appearance_file(const platform::Result<std::filesystem::path>& app_dir);
void write_appearance_file(const platform::Result<std::filesystem::path>& app_dir, std::string_view mode);

// Sets the overlay from PNG bytes; no bytes, or bytes that do not decode, remove it.
void set_badge_overlay(platform::Window& window, const std::optional<std::span<const std::uint8_t>>& png);

}  // namespace brindlemoor
