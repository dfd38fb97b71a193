#pragma once
// The window port: what the shell's own logic may do with a window. No toolkit types
// cross this line, so the logic is tested against a fake and a Windows backend fits
// behind the same interface later.
#include <cstdint>
#include <optional>
#include <string>

#include "manifest/rgba_image.hpp"
#include "platform/result.hpp"

namespace platform {

enum class Theme { Light, Dark };

// What the desktop handed a start of the program so that the window it brings forward may
// take the focus where the desktop prevents focus stealing: an XDG activation token
// (Wayland) and a startup notification id (X11, ending in "_TIME" and the X server time of
// the click that started it). Either may be empty.
struct ActivationToken {
  std::string xdg_activation_token;
  std::string desktop_startup_id;
  bool empty() const { return xdg_activation_token.empty() && desktop_startup_id.empty(); }
  friend bool operator==(const ActivationToken&, const ActivationToken&) = default;
};

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Outer position and inner size in logical pixels.
struct Geometry {
  int x = 0, y = 0;
  int width = 0, height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;
  // Gives the window the focus on behalf of the start that carried the token.
  virtual Result<void> set_focus_with(const ActivationToken& token) = 0;
  virtual bool is_visible() const = 0;

  // No theme of its own (nullopt) means the window follows the system's setting.
  virtual Result<void> set_theme(std::optional<Theme> theme) = 0;
  virtual Result<Theme> theme() const = 0;
  virtual Result<void> set_background_color(Rgba color) = 0;
  virtual Result<void> set_webview_background_color(Rgba color) = 0;

  // The small picture drawn over the program's taskbar entry; nullptr removes it.
  // Here it is composited onto the window icon.
  virtual Result<void> set_overlay_icon(const manifest::RgbaImage* image) = 0;

  virtual Result<Geometry> geometry() const = 0;
  virtual Result<void> set_geometry(const Geometry& geometry) = 0;
  virtual bool is_maximized() const = 0;
  virtual Result<void> set_maximized(bool maximized) = 0;
  virtual bool is_fullscreen() const = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual bool is_decorated() const = 0;
  virtual Result<void> set_decorated(bool decorated) = 0;

  virtual Result<void> set_title(const std::string& title) = 0;
  virtual Result<void> set_zoom(double factor) = 0;
};

}  // namespace platform
