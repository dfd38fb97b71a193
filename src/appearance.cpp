/*
 * Turns a mode word into a window theme with a matching background, keeps that word in a file, and
 * draws or clears the taskbar badge. A new choice is normalized, applied and written by its
 * command; at start the stored text goes straight to apply_appearance, where every text but
 * "light" and "dark" follows the system. Failures of the window or the file are dropped.
 */
#include "src/appearance.hpp"

#include "manifest/rgba_image.hpp"
#include "manifest/utf8.hpp"
#include "platform/file_write.hpp"
#include "platform/paths.hpp"

namespace brindlemoor {
namespace {

// The file holds one short word; anything larger is not ours.
constexpr std::size_t MAX_APPEARANCE_BYTES = 4096;

}  // namespace

std::string normalize_appearance_mode(std::string_view mode) {
  if (mode == "light" || mode == "dark") return std::string(mode);
  return "system";
}

void apply_appearance(platform::Window& window, std::string_view mode) {
  platform::Rgba color = LIGHT_BACKGROUND;
  if (mode == "light") {
    (void)window.set_theme(platform::Theme::Light);
  } else if (mode == "dark") {
    (void)window.set_theme(platform::Theme::Dark);
    color = DARK_BACKGROUND;
  } else {
    (void)window.set_theme(std::nullopt);
    auto effective = window.theme();
    // With no theme of its own the window needs the colour of the theme now in effect; a theme
    // that cannot be read counts as light.
    color = effective && *effective == platform::Theme::Dark ? DARK_BACKGROUND : LIGHT_BACKGROUND;
  }
  if (!window.set_background_color(color)) return;
  (void)window.set_webview_background_color(color);
}

std::string read_appearance_file(const platform::Result<std::filesystem::path>& app_dir) {
  if (!app_dir) return "system";
  auto text = platform::read_file(*app_dir / APPEARANCE_FILE, MAX_APPEARANCE_BYTES, platform::FileOf::Program);
  if (!text || !manifest::is_utf8(*text)) return "system";
  // A stored "dark" with a line break after it keeps the break, and so is applied as the system's
  // setting.
  return std::move(*text);
}

void write_appearance_file(const platform::Result<std::filesystem::path>& app_dir, std::string_view mode) {
  if (!app_dir || !platform::create_private_dirs(*app_dir)) return;
  (void)platform::write_file_atomically(*app_dir / APPEARANCE_FILE, mode);
}

void set_badge_overlay(platform::Window& window, const std::optional<std::span<const std::uint8_t>>& png) {
  std::optional<manifest::RgbaImage> image;
  if (png) image = manifest::decode_png(*png, MAX_BADGE_SIDE, MAX_BADGE_SIDE);
  (void)window.set_overlay_icon(image ? &*image : nullptr);
}

}  // namespace brindlemoor
