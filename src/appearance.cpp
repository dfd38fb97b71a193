#include "src/appearance.hpp"

#include "manifest/rgba_image.hpp"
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
    color = effective && *effective == platform::Theme::Dark ? DARK_BACKGROUND : LIGHT_BACKGROUND;
  }
  if (!window.set_background_color(color)) return;
  (void)window.set_webview_background_color(color);
}

std::string read_appearance_file(const platform::Result<std::filesystem::path>& app_dir) {
  if (!app_dir) return "system";
  auto text = platform::read_file(*app_dir / APPEARANCE_FILE, MAX_APPEARANCE_BYTES);
  if (!text || !is_valid_utf8(*text)) return "system";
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

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace brindlemoor
